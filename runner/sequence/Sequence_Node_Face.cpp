// The face "SequenceEvalNode": the 53 native properties through which scripts read and override
// what evaluation computed for one track of a playing instance. A script's value lasts until the
// node's next parameter application.
#include "runner/sequence/Sequence_Eval.h"
#include "runner/sequence/Sequence_Face_Lists.h"
#include "runner/sequence/Sequence_Faces.h"

namespace sequence {

namespace {

using script::RValue;
using script::VVObjectBase;

// A negative bit number makes SetBit do nothing. The text-effect switches pass this value, so
// writing one changes the field and leaves valueFlags as it was.
constexpr int32_t kNoBit = -1;
constexpr int32_t kMatrixElements = 16;
constexpr int32_t kColourElements = 4;
constexpr float kColourByteScale = 255.0f;
constexpr uint32_t kInstanceRefTag = 0x4000001;

// Gives null for a null object or one of another kind, and the kind test is what makes the
// static_cast valid. The accessors return at once on null, so a getter leaves r_result as it came
// in and a setter changes nothing.
TrackEvalNode* NodeOf(VVObjectBase* p_self) {
  return p_self != nullptr && p_self->m_kind == kEvalNodeKind ? static_cast<TrackEvalNode*>(p_self) : nullptr;
}
// A node without a track is of no kind. Properties bound to a track type then give their fallback
// value on reading and ignore writes.
bool IsKind(const TrackEvalNode* p_node, TrackType p_type) {
  return p_node->track != nullptr && p_node->track->Type() == p_type;
}
bool IsTextNode(const TrackEvalNode* p_node) {
  return IsKind(p_node, TrackType::Text);
}
int32_t Index(const RValue& p_index) {
  return int32_t(p_index.v64);
}
// One bit per parameter kind, numbered by the kind itself. The one being shifted is 64 bits wide
// so that kinds from 32 upwards fit; a kind of 64 or more would be an undefined shift.
void SetBit(TrackEvalNode* p_node, int32_t p_bit) {
  if (p_bit >= 0) p_node->valueFlags |= uint64_t{1} << uint32_t(p_bit);
}
// Starts again from the identity because BuildLocalMatrix multiplies onto the matrix it is given,
// so without the reset successive writes would pile up. With origin (10, 5), scale 2, rotation 0
// and position (100, 50), the point (10, 5) goes to (0, 0) and then to (100, 50), while (11, 5)
// ends at (102, 50). Elements a script wrote through the matrix property are lost here.
void RebuildMatrix(TrackEvalNode* p_node) {
  p_node->matrix = Matrix44::Identity();
  BuildLocalMatrix(&p_node->matrix, p_node->posx, p_node->posy, p_node->scalex, p_node->scaley,
                   p_node->rotation, p_node->xorigin, p_node->yorigin);
}
// A script array of exactly p_count elements, each converted to a float; false otherwise.
bool FloatsFromArray(const RValue& p_value, int32_t p_count, float* out_floats) {
  // The kind is tested first, since pArray and the length mean something only for an array value.
  // A longer array is refused as well as a shorter one.
  if (!script::IsKind(p_value, script::ValueKind::Array) || p_value.pArray == nullptr ||
      script::ArrayLength(p_value) != p_count)
    return false;
  // A missing element stops the loop with the earlier floats already written, so callers pass
  // scratch storage and copy it into the node only on success. The const_cast is there because
  // ArrayElementAt takes a mutable pointer; the element is just read.
  for (int32_t i = 0; i < p_count; ++i) {
    const RValue* element = script::ArrayElementAt(const_cast<RValue*>(&p_value), i);
    if (element == nullptr) return false;
    out_floats[i] = WrittenFloat(*element);
  }
  return true;
}
// Releases what the result held before making the array in its place. The values are copied, so a
// script that changes the returned array does not change the node.
void NewFloatArray(RValue& r_result, const float* p_values, int32_t p_count) {
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, p_count);
  for (int32_t i = 0; i < p_count; ++i)
    script::RValueSetReal(script::ArrayElementAt(&r_result, i), p_values[i]);
}

// --- Scalars of the node ------------------------------------------------------------------------------

template <float TrackEvalNode::*kField>
void GetFloat(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  // Getters receive the index in p_args[0]. These scalars take no index, and when one is refused
  // the result is not written.
  if (TrackEvalNode* node = NodeOf(p_self); node != nullptr && !RefuseIndexedProperty(p_args[0]))
    script::RValueSetReal(&r_result, node->*kField);
}
// Setters receive the value in p_args[0] and the index in p_args[1], the other way round from
// getters. The node and index checks come before the first write, so a refused call leaves field,
// flags and matrix as they were.
template <float TrackEvalNode::*kField, int32_t kBit, uint8_t kScriptFlag, bool kRebuild>
void SetFloat(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr || RefuseIndexedProperty(p_args[1])) return;
  node->*kField = WrittenFloat(p_args[0]);
  // A kScriptFlag of 0 leaves scriptFlags unchanged, which is how properties without a flag of
  // their own share this setter.
  node->scriptFlags |= kScriptFlag;
  // Must follow the store above, because the rebuild reads the field from the node.
  if (kRebuild) RebuildMatrix(node);
  SetBit(node, kBit);
}
// For values that do not enter the matrix and have no script flag: a write stores the number and
// marks the parameter kind.
template <float TrackEvalNode::*kField, int32_t kBit>
constexpr FaceProperty Plain(const char* p_name) {
  return {p_name, GetFloat<kField>, SetFloat<kField, kBit, 0, false>};
}
// For the seven inputs of the local matrix. Each write rebuilds the matrix at once, so a script
// that sets posx and then reads matrix sees the new position.
template <float TrackEvalNode::*kField, int32_t kBit, uint8_t kScriptFlag = 0>
constexpr FaceProperty Transform(const char* p_name) {
  return {p_name, GetFloat<kField>, SetFloat<kField, kBit, kScriptFlag, true>};
}

// Text layout: text nodes only, -1 elsewhere.
template <float TrackEvalNode::*kField>
void GetTextLayout(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr) return;
  // The value is stored before the index check, whose answer is dropped, unlike GetFloat, where a
  // refused index prevents the store.
  script::RValueSetReal(&r_result, IsTextNode(node) ? double(node->*kField) : -1.0);
  (void)RefuseIndexedProperty(p_args[0]);
}
template <float TrackEvalNode::*kField, int32_t kBit>
void SetTextLayout(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  // The index is checked before the track type, so an indexed write is refused on non-text nodes
  // too. A plain write to such a node is ignored without an error.
  if (node == nullptr || RefuseIndexedProperty(p_args[1]) || !IsTextNode(node)) return;
  node->*kField = WrittenFloat(p_args[0]);
  SetBit(node, kBit);
}

// Text effects: text nodes only, 0 elsewhere.
template <class T, T TextEffects::*kField>
void GetEffect(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr) return;
  // The cast serves both field types: a switch reads as 1 or 0, an effect amount as its own
  // number.
  script::RValueSetReal(&r_result, IsTextNode(node) ? double(node->textEffects.*kField) : 0.0);
  (void)RefuseIndexedProperty(p_args[0]);
}
template <class T, T TextEffects::*kField, int32_t kBit>
void SetEffect(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr || RefuseIndexedProperty(p_args[1]) || !IsTextNode(node)) return;
  // Chosen at compile time by the field type. Switches go through the script's own truth
  // conversion, and other fields through WrittenFloat.
  if constexpr (std::is_same_v<T, bool>)
    node->textEffects.*kField = script::RValueToBool(p_args[0]);
  else
    node->textEffects.*kField = WrittenFloat(p_args[0]);
  SetBit(node, kBit);
}
template <float TextEffects::*kField, int32_t kBit>
constexpr FaceProperty Effect(const char* p_name) {
  return {p_name, GetEffect<float, kField>, SetEffect<float, kField, kBit>};
}
// The effect switches have no parameter kind to mark, hence kNoBit.
template <bool TextEffects::*kField>
constexpr FaceProperty Switch(const char* p_name) {
  return {p_name, GetEffect<bool, kField>, SetEffect<bool, kField, kNoBit>};
}

// --- Kind values (read-only) ---------------------------------------------------------------------------

template <int32_t TrackEvalNode::*kField, TrackType kType>
void GetKindValue(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  // The type is checked on each read, so a field belonging to another kind of track is hidden
  // behind -1 instead of showing whatever it holds. For example, soundIndex on a Graphic track
  // reads -1.
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr) return;
  script::RValueSetReal(&r_result, IsKind(node, kType) ? node->*kField : -1);
  (void)RefuseIndexedProperty(p_args[0]);
}
void GetInstanceId(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr) return;
  script::RValueFree(&r_result);
  // The result is a typed reference and not a plain number, even when there is no instance: a
  // track of another type yields a reference holding kNoTrackInstance.
  script::RValueInitRef(&r_result, kInstanceRefTag,
                        IsKind(node, TrackType::Instance) ? node->instanceID : kNoTrackInstance);
  (void)RefuseIndexedProperty(p_args[0]);
}
void GetNestedSequence(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr) return;
  // Both conditions matter: a Sequence track may have no nested sequence at the moment, and then
  // reads as the number -1 like any other track.
  if (IsKind(node, TrackType::Sequence) && node->nestedSequence != nullptr)
    script::RValueSetObject(&r_result, node->nestedSequence);
  else
    script::RValueSetReal(&r_result, -1);
  (void)RefuseIndexedProperty(p_args[0]);
}
// Serves the track and parent properties with one body. A null link, such as the parent of a node
// that has none, reads as the number -1 and not as an object.
template <class T, T* TrackEvalNode::*kField>
void GetLink(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr || RefuseIndexedProperty(p_args[0])) return;
  if (node->*kField != nullptr)
    script::RValueSetObject(&r_result, node->*kField);
  else
    script::RValueSetReal(&r_result, -1);
}
// Walks the sibling chain from the first child and collects it in link order, afresh on each read.
// Only direct children are listed, and a node without children passes on an empty list. The index
// goes along too, so ReadStructList deals with both whole and single reads.
void GetChildren(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr) return;
  std::vector<TrackEvalNode*> children;
  for (TrackEvalNode* child = node->firstChildNode; child != nullptr; child = child->nextNode)
    children.push_back(child);
  ReadStructList(&r_result, children, p_args[0]);
}

// --- Matrix and colours -------------------------------------------------------------------------------

void SetTransformBits(TrackEvalNode* p_node) {
  // A matrix written directly stands for rotation, position and scale together, so all three kinds
  // are marked. The scalar fields posx, rotation, scalex and the others are not derived back from
  // the matrix and keep their values.
  for (ParamKind kind : {ParamKind::Rotation, ParamKind::Position, ParamKind::Scale})
    SetBit(p_node, int32_t(kind));
}
void GetMatrix(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr) return;
  // Without an index the script gets a fresh 16-element array in row-major order, with the
  // translation at indices 12 and 13.
  if (IsWholeIndex(p_args[0])) return NewFloatArray(r_result, node->matrix.m.data(), kMatrixElements);
  // The unsigned comparison covers both ends: -1 becomes 4294967295 and fails just as 16 does.
  if (uint32_t(Index(p_args[0])) >= uint32_t(kMatrixElements))
    return script::ReportRuntimeError("trying to access index %d from an array with 16 elements",
                                      Index(p_args[0]));
  script::RValueSetReal(&r_result, node->matrix.m[size_t(Index(p_args[0]))]);
}
void SetMatrix(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr) return;
  if (!IsWholeIndex(p_args[1])) {
    const int32_t index = script::RValueToInt32(p_args[1]);
    if (index < 0 || index >= kMatrixElements)
      return script::ReportRuntimeError("Trying to access index %d from an array with 16 elements", index);
    // Changes one element in place and leaves the other 15. A later write to posx or another
    // transform property rebuilds the matrix and drops this value.
    node->matrix.m[size_t(index)] = WrittenFloat(p_args[0]);
    return SetTransformBits(node);
  }
  // Read into a local array first, so an array of the wrong length or with a missing element
  // raises the error while the node keeps its old matrix and flags.
  std::array<float, kMatrixElements> values{};
  if (!FloatsFromArray(p_args[0], kMatrixElements, values.data()))
    return script::ReportRuntimeError("Invalid array passed to matrix property");
  node->matrix.m = values;
  SetTransformBits(node);
}

// Colour multiply and add are stored red, green, blue, alpha; scripts see alpha, red, green, blue.
constexpr size_t kScriptToStored[kColourElements] = {3, 0, 1, 2};

template <std::array<float, 4> TrackEvalNode::*kField>
void GetColour(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr) return;
  const std::array<float, 4>& stored = node->*kField;
  // Reorders for the script: a stored {1, 0.5, 0, 0.25} reads as [0.25, 1, 0.5, 0], alpha first.
  const float ordered[kColourElements] = {stored[3], stored[0], stored[1], stored[2]};
  if (IsWholeIndex(p_args[0])) return NewFloatArray(r_result, ordered, kColourElements);
  if (uint32_t(Index(p_args[0])) >= uint32_t(kColourElements))
    return script::ReportRuntimeError("trying to access index %d from an array with 4 elements",
                                      Index(p_args[0]));
  script::RValueSetReal(&r_result, ordered[Index(p_args[0])]);
}
template <std::array<float, 4> TrackEvalNode::*kField, ParamKind kKind>
void SetColour(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr) return;
  std::array<float, 4>& stored = node->*kField;
  if (!IsWholeIndex(p_args[1])) {
    const int32_t index = script::RValueToInt32(p_args[1]);
    if (index < 0 || index >= kColourElements)
      return script::ReportRuntimeError("Trying to access index %d from an array with 4 elements", index);
    // The index is in script order, so it is mapped before storing: index 0 writes alpha at
    // stored[3], and index 1 writes red at stored[0].
    stored[kScriptToStored[index]] = WrittenFloat(p_args[0]);
    return;
  }
  if (script::IsKind(p_args[0], script::ValueKind::Array)) {
    float values[kColourElements] = {};
    // The four numbers are gathered in script order before the stored colour is touched, so a bad
    // array leaves the colour whole. The kind only selects the wording of the error.
    if (!FloatsFromArray(p_args[0], kColourElements, values))
      return script::ReportRuntimeError(kKind == ParamKind::ColourMultiply
                                            ? "Invalid array passed to colorMultiply property"
                                            : "Invalid array passed to colorAdd property");
    for (int32_t i = 0; i < kColourElements; ++i) stored[kScriptToStored[i]] = values[i];
  } else {
    // A number reads as 0xAARRGGBB.
    const auto word = uint32_t(script::RValueToInt32(p_args[0]));
    // Written in stored order with alpha last: 0x80FF4000 gives red 1, green 64/255, blue 0 and
    // alpha 128/255. The word is unsigned, so shifting it by 24 yields the alpha byte without a
    // mask, even when the converted integer was negative.
    stored = {float(double((word >> 16) & 0xFF) / 255.0), float(double((word >> 8) & 0xFF) / 255.0),
              float(double(word & 0xFF) / 255.0), float(double(word >> 24) / 255.0)};
  }
  SetBit(node, int32_t(kKind));
}

// Text-effect colours: a word with red in the low byte, and an alpha beside it.
template <uint32_t TextEffects::*kColour, float TextEffects::*kAlpha>
void GetEffectColour(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  if (node == nullptr) return;
  // Starts as zeros, which is what a non-text node returns when the whole colour is read.
  float values[kColourElements] = {};
  if (IsTextNode(node)) {
    const uint32_t word = node->textEffects.*kColour;
    values[0] = node->textEffects.*kAlpha;
    // Unpacks from the low byte upwards into slots 1 to 3: the word 0x0080FF gives red 255/255,
    // green 128/255 and blue 0. Alpha in slot 0 is a float of its own and needs no scaling.
    for (int32_t c = 0; c < 3; ++c) values[c + 1] = float((word >> (8 * c)) & 0xFF) / kColourByteScale;
  }
  if (IsWholeIndex(p_args[0])) return NewFloatArray(r_result, values, kColourElements);
  // Comes before the range check, so on a non-text node a single index reads 0 whatever its value,
  // with no error reported.
  if (!IsTextNode(node)) return script::RValueSetReal(&r_result, 0);
  if (uint32_t(Index(p_args[0])) >= uint32_t(kColourElements))
    return script::ReportRuntimeError("trying to access index %d from an array with 4 elements",
                                      Index(p_args[0]));
  script::RValueSetReal(&r_result, values[Index(p_args[0])]);
}
// Brings a 0 to 1 component to the byte scale; ColourLowByte makes the integer. An input of 0.5 is
// passed on as 127.5.
uint32_t ColourByte(float p_value) {
  return ColourLowByte(double(p_value * kColourByteScale));
}
template <uint32_t TextEffects::*kColour, float TextEffects::*kAlpha, ParamKind kKind>
void SetEffectColour(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  TrackEvalNode* node = NodeOf(p_self);
  // On a non-text node the write ends here, before the index or the array is examined, so a bad
  // value given to such a node raises no error.
  if (node == nullptr || !IsTextNode(node)) return;
  TextEffects& effects = node->textEffects;
  if (!IsWholeIndex(p_args[1])) {
    const int32_t index = script::RValueToInt32(p_args[1]);
    if (index < 0 || index >= kColourElements)
      return script::ReportRuntimeError("Trying to access index %d from an array with 4 elements", index);
    // Alpha lives outside the packed word as a float, so it keeps the precision the script gave,
    // while the other three components are reduced to bytes.
    if (index == 0) {
      effects.*kAlpha = WrittenFloat(p_args[0]);
    } else {
      // Script index 1 is red at bit 0, index 2 is green at bit 8, and index 3 is blue at bit 16.
      const uint32_t shift = 8 * uint32_t(index - 1);
      // The old byte is cleared before the new one is merged, or their bits would mix. For green
      // the mask is 0xFFFF00FF, which keeps red, blue and the top byte.
      effects.*kColour = (effects.*kColour & ~(0xFFu << shift)) | ColourByte(WrittenFloat(p_args[0]))
                                                                      << shift;
    }
  } else if (script::IsKind(p_args[0], script::ValueKind::Array)) {
    float values[kColourElements] = {};
    if (!FloatsFromArray(p_args[0], kColourElements, values))
      return script::ReportRuntimeError("Invalid array passed to text effect colour property");
    effects.*kAlpha = values[0];
    // Builds the word anew, so nothing of the old colour remains. It is reached only after all
    // four elements were read, which keeps alpha and colour in step when the array is bad.
    effects.*kColour = ColourByte(values[1]) | ColourByte(values[2]) << 8 | ColourByte(values[3]) << 16;
  } else {
    const auto word = uint32_t(script::RValueToInt32(p_args[0]));
    effects.*kAlpha = float(word >> 24) / kColourByteScale;
    // The number has red above blue and the stored word has blue above red, so the two trade
    // places: 0x80112233 gives alpha 128/255 and the word 0x332211.
    effects.*kColour = ((word >> 16) & 0xFF) | ((word >> 8) & 0xFF) << 8 | (word & 0xFF) << 16;
  }
  // Reached by the single-component, array and number forms alike. The error returns above skip
  // it, so a failed write marks nothing.
  SetBit(node, int32_t(kKind));
}
template <uint32_t TextEffects::*kColour, float TextEffects::*kAlpha, ParamKind kKind>
constexpr FaceProperty EffectColour(const char* p_name) {
  return {p_name, GetEffectColour<kColour, kAlpha>, SetEffectColour<kColour, kAlpha, kKind>};
}

using N = TrackEvalNode;
using E = TextEffects;
// Turns a kind into the integer the setter templates take; constexpr because template arguments
// must be known at compile time.
constexpr int32_t Bit(ParamKind p_kind) {
  return int32_t(p_kind);
}

// Each row pairs a script name with a getter and a setter, and a null setter goes with the
// properties that have none. The field is a template argument, so every accessor is bound to its
// member at compile time. Color and colour spellings are separate rows over the same field and
// kind, so a write through one is read through the other. The image rows are spelled out because
// they need a script flag without a matrix rebuild, which neither Plain nor Transform provides.
constexpr FaceProperty kNodeProperties[] = {
    Transform<&N::posx, Bit(ParamKind::Position)>("posx"),
    Transform<&N::posy, Bit(ParamKind::Position)>("posy"),
    Transform<&N::rotation, Bit(ParamKind::Rotation)>("rotation"),
    Transform<&N::scalex, Bit(ParamKind::Scale)>("scalex"),
    Transform<&N::scaley, Bit(ParamKind::Scale)>("scaley"),
    // The origin marks its parameter kind as well as its script flag.
    Transform<&N::xorigin, Bit(ParamKind::Origin), kScriptXOrigin>("xorigin"),
    Transform<&N::yorigin, Bit(ParamKind::Origin), kScriptYOrigin>("yorigin"),
    Plain<&N::gain, Bit(ParamKind::Gain)>("gain"),
    Plain<&N::pitch, Bit(ParamKind::Pitch)>("pitch"),
    Plain<&N::falloffRef, Bit(ParamKind::Falloff)>("falloffRef"),
    Plain<&N::falloffMax, Bit(ParamKind::Falloff)>("falloffMax"),
    Plain<&N::falloffFactor, Bit(ParamKind::Falloff)>("falloffFactor"),
    {"imageindex", GetFloat<&N::imageIndex>,
     SetFloat<&N::imageIndex, Bit(ParamKind::ImageIndex), kScriptImageIndex, false>},
    {"imagespeed", GetFloat<&N::imageSpeed>,
     SetFloat<&N::imageSpeed, Bit(ParamKind::ImageSpeed), kScriptImageSpeed, false>},
    {"matrix", GetMatrix, SetMatrix},
    {"colormultiply", GetColour<&N::colourMultiply>,
     SetColour<&N::colourMultiply, ParamKind::ColourMultiply>},
    {"colourmultiply", GetColour<&N::colourMultiply>,
     SetColour<&N::colourMultiply, ParamKind::ColourMultiply>},
    {"coloradd", GetColour<&N::colourAdd>, SetColour<&N::colourAdd, ParamKind::ColourAdd>},
    {"colouradd", GetColour<&N::colourAdd>, SetColour<&N::colourAdd, ParamKind::ColourAdd>},
    {"spriteIndex", GetKindValue<&N::spriteIndex, TrackType::Graphic>, nullptr},
    {"emitterIndex", GetKindValue<&N::emitterIndex, TrackType::Audio>, nullptr},
    {"soundIndex", GetKindValue<&N::soundIndex, TrackType::Audio>, nullptr},
    {"instanceID", GetInstanceId, nullptr},
    {"particleSystemID", GetKindValue<&N::particleSystemID, TrackType::Particle>, nullptr},
    {"sequenceID", GetKindValue<&N::sequenceID, TrackType::Sequence>, nullptr},
    {"sequence", GetNestedSequence, nullptr},
    {"frameSizeX", GetTextLayout<&N::frameSizeX>, SetTextLayout<&N::frameSizeX, Bit(ParamKind::FrameSize)>},
    {"frameSizeY", GetTextLayout<&N::frameSizeY>, SetTextLayout<&N::frameSizeY, Bit(ParamKind::FrameSize)>},
    {"characterSpacing", GetTextLayout<&N::characterSpacing>,
     SetTextLayout<&N::characterSpacing, Bit(ParamKind::CharacterSpacing)>},
    {"lineSpacing", GetTextLayout<&N::lineSpacing>,
     SetTextLayout<&N::lineSpacing, Bit(ParamKind::LineSpacing)>},
    {"paragraphSpacing", GetTextLayout<&N::paragraphSpacing>,
     SetTextLayout<&N::paragraphSpacing, Bit(ParamKind::ParagraphSpacing)>},
    Effect<&E::thickness, Bit(ParamKind::TextThickness)>("thickness"),
    EffectColour<&E::coreColour, &E::coreAlpha, ParamKind::CoreColour>("coreColor"),
    EffectColour<&E::coreColour, &E::coreAlpha, ParamKind::CoreColour>("coreColour"),
    Effect<&E::glowStart, Bit(ParamKind::GlowStart)>("glowStart"),
    Effect<&E::glowEnd, Bit(ParamKind::GlowEnd)>("glowEnd"),
    EffectColour<&E::glowColour, &E::glowAlpha, ParamKind::GlowColour>("glowColor"),
    EffectColour<&E::glowColour, &E::glowAlpha, ParamKind::GlowColour>("glowColour"),
    Effect<&E::outlineDist, Bit(ParamKind::OutlineDist)>("outlineDist"),
    EffectColour<&E::outlineColour, &E::outlineAlpha, ParamKind::OutlineColour>("outlineColor"),
    EffectColour<&E::outlineColour, &E::outlineAlpha, ParamKind::OutlineColour>("outlineColour"),
    Effect<&E::shadowSoftness, Bit(ParamKind::ShadowSoftness)>("shadowSoftness"),
    Effect<&E::shadowOffsetX, Bit(ParamKind::ShadowOffset)>("shadowOffsetX"),
    Effect<&E::shadowOffsetY, Bit(ParamKind::ShadowOffset)>("shadowOffsetY"),
    EffectColour<&E::shadowColour, &E::shadowAlpha, ParamKind::ShadowColour>("shadowColor"),
    EffectColour<&E::shadowColour, &E::shadowAlpha, ParamKind::ShadowColour>("shadowColour"),
    Switch<&E::effectsEnabled>("effectsEnabled"),
    Switch<&E::glowEnabled>("glowEnabled"),
    Switch<&E::outlineEnabled>("outlineEnabled"),
    Switch<&E::dropShadowEnabled>("dropShadowEnabled"),
    {"track", GetLink<CSequenceBaseTrack, &N::track>, nullptr},
    {"parent", GetLink<TrackEvalNode, &N::parentNode>, nullptr},
    {"activeTracks", GetChildren, nullptr},
};
// Counts rows, so the two spellings of a colour count as two. Adding or removing a property means
// changing this number with it.
static_assert(std::size(kNodeProperties) == 53, "the node face has 53 properties");

}  // namespace

// Attaches the property table to a node under its class and prototype names. The table has static
// storage and is shared by the nodes, so the accessors find their data through the object they are
// called on, and NodeOf ignores one whose kind is not kEvalNodeKind.
void InstallEvalNodeFace(VVObjectBase* p_node) {
  InstallFace(p_node, Face::EvalNode, {"SequenceEvalNode", "SequenceEvalNodePrototype", kNodeProperties});
}

}  // namespace sequence
