// The path_* and object_* built-ins of the resource group, and draw_path: thin layers over the
// path table and the object table. The asset is argument 0, a reference of its kind or a number; the _exists
// built-ins read it quietly, the _get_name ones without the range check, all others with both
// checks. A built-in whose asset does not exist answers its fixed value and changes nothing.
// Changes to an object definition reach instances created later, not those that exist.
#include "runner/script/Script.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Path_Class.h"
#include "runner/world/World_Builtins.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

// These tags are used both to check reference arguments and to stamp returned references, so a
// getter's result is accepted by the built-ins that take that kind.
constexpr uint32_t kPathTag = script::AssetTag(script::AssetKind::Path);
constexpr uint32_t kObjectTag = script::AssetTag(script::AssetKind::Object);
constexpr uint32_t kSpriteTag = script::AssetTag(script::AssetKind::Sprite);

// The two instance pointers and the argument count stay unnamed, so a body cannot test how many
// arguments it got. It may only read indices below the count given in its table row.
#define ASSET_BUILTIN(name)                                                       \
  void name([[maybe_unused]] RValue& r_result, VVObjectBase*, VVObjectBase*, int, \
            [[maybe_unused]] RValue* p_args)

// Quiet turns both flags of the argument reader on, TypeOnly just the first and Full neither. Full
// is what lets a caller treat an index as checked against the table size.
enum class Check { Quiet, TypeOnly, Full };

// The table size is passed in at each call and not stored, because built-ins such as path_add make
// the table grow while scripts run.
int32_t AssetArgument(const RValue* p_args, int32_t p_index, uint32_t p_tag, int32_t p_count, Check p_check) {
  return script::ArgumentToRefIndexInRange(p_args, p_index, p_tag, p_count, nullptr, p_check != Check::Full,
                                           p_check == Check::Quiet);
}

// Null when there is no path. A passed range check does not prove there is one, since a deleted
// path leaves an empty slot that PathCount still counts, so callers must test the pointer.
CPath* PathObjectArgument(const RValue* p_args, int32_t p_index = 0) {
  return PathGet(AssetArgument(p_args, p_index, kPathTag, PathCount(), Check::Full));
}
// The pointer leads to the definition itself, not a copy: what a setter writes through it is what
// the getters read next. Null must be tested for, as with paths.
CObjectDef* ObjectArgument(const RValue* p_args, int32_t p_index = 0) {
  return FindObjectByIndex(AssetArgument(p_args, p_index, kObjectTag, ObjectCount(), Check::Full));
}

// Releases whatever the result held before the reference is written over it. The index is not
// checked here; getters pass -1 when their object is missing.
void SetRef(RValue& r_result, uint32_t p_tag, int32_t p_index) {
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, p_tag, p_index);
}

// --- Paths -----------------------------------------------------------------------------------

ASSET_BUILTIN(PathExistsBuiltin) {
  script::RValueSetReal(&r_result,
                        PathExists(AssetArgument(p_args, 0, kPathTag, PathCount(), Check::Quiet)) ? 1 : 0);
}
// An index outside the table may get this far, because PathGetName itself answers "<undefined>"
// for it. The text is copied since the slot owns its name, and the result may outlive the slot.
ASSET_BUILTIN(PathGetNameBuiltin) {
  script::RValueSetStringCopy(&r_result,
                              PathGetName(AssetArgument(p_args, 0, kPathTag, PathCount(), Check::TypeOnly)));
}

// A path query: the value read, or p_missing without a path.
template <typename Read>
void PathQuery(RValue& r_result, const RValue* p_args, double p_missing, Read&& p_read) {
  // The readers return float, uint32_t or int32_t values, and a double holds each of these
  // exactly, so one cast serves them all.
  const CPath* path = PathObjectArgument(p_args);
  script::RValueSetReal(&r_result, path ? double(p_read(*path)) : p_missing);
}

ASSET_BUILTIN(PathGetLength) {
  PathQuery(r_result, p_args, -1, [](const CPath& p) { return p.GetLength(); });
}
// The kind is unsigned, so the -1 for a missing path cannot be mistaken for a stored kind.
ASSET_BUILTIN(PathGetKind) {
  PathQuery(r_result, p_args, -1, [](const CPath& p) { return p.GetKind(); });
}
// A missing path answers 0 just like an open one; path_exists tells the two apart.
ASSET_BUILTIN(PathGetClosed) {
  PathQuery(r_result, p_args, 0, [](const CPath& p) { return p.GetClosed() ? 1 : 0; });
}
ASSET_BUILTIN(PathGetPrecision) {
  PathQuery(r_result, p_args, -1, [](const CPath& p) { return p.GetPrecision(); });
}
ASSET_BUILTIN(PathGetNumber) {
  PathQuery(r_result, p_args, -1, [](const CPath& p) { return p.GetNumber(); });
}
// Two failures give different answers: a missing path gives -1, while an existing path with a
// point index out of range gives 0, from GetPoint's default point.
ASSET_BUILTIN(PathGetPointX) {
  const int32_t n = script::ArgumentToInt32(p_args, 1);
  PathQuery(r_result, p_args, -1, [n](const CPath& p) { return p.GetPoint(n).x; });
}
ASSET_BUILTIN(PathGetPointY) {
  const int32_t n = script::ArgumentToInt32(p_args, 1);
  PathQuery(r_result, p_args, -1, [n](const CPath& p) { return p.GetPoint(n).y; });
}
// Here the default point's speed shows through, so a point index out of range answers 1, not 0 or
// 100.
ASSET_BUILTIN(PathGetPointSpeed) {
  const int32_t n = script::ArgumentToInt32(p_args, 1);
  PathQuery(r_result, p_args, -1, [n](const CPath& p) { return p.GetPoint(n).speed; });
}
// The fraction is clamped by GetPosition: 1.5 gives the end of the path and -0.2 its start. A path
// without points answers 0, a missing one -1.
ASSET_BUILTIN(PathGetX) {
  const float t = script::ArgumentToFloat(p_args, 1);
  PathQuery(r_result, p_args, -1, [t](const CPath& p) { return p.GetPosition(t).x; });
}
ASSET_BUILTIN(PathGetY) {
  const float t = script::ArgumentToFloat(p_args, 1);
  PathQuery(r_result, p_args, -1, [t](const CPath& p) { return p.GetPosition(t).y; });
}
// On a path without points this answers 100, the neutral speed factor.
ASSET_BUILTIN(PathGetSpeed) {
  const float t = script::ArgumentToFloat(p_args, 1);
  PathQuery(r_result, p_args, -1, [t](const CPath& p) { return p.GetPosition(t).speed; });
}

// The cast turns a negative kind into a large unsigned number, which SetKind stores as 0: -1
// becomes 4294967295 and then 0.
ASSET_BUILTIN(PathSetKind) {
  if (CPath* path = PathObjectArgument(p_args)) path->SetKind(uint32_t(script::ArgumentToInt32(p_args, 1)));
}
// Closing a path changes its length and so where each fraction lies. A straight path from (0,0) to
// (100,0) has length 100 and x 50 at fraction 0.5; closed, it has length 200 and x 100 there.
ASSET_BUILTIN(PathSetClosed) {
  if (CPath* path = PathObjectArgument(p_args)) path->SetClosed(script::ArgumentToBool(p_args, 1));
}
// The value stays signed on its way to SetPrecision, so that -3 is clamped to 0; as an unsigned
// number it would end up at 8.
ASSET_BUILTIN(PathSetPrecision) {
  if (CPath* path = PathObjectArgument(p_args)) path->SetPrecision(script::ArgumentToInt32(p_args, 1));
}
ASSET_BUILTIN(PathAddBuiltin) {
  SetRef(r_result, kPathTag, PathAdd());
}
ASSET_BUILTIN(PathDuplicateBuiltin) {
  // The copy goes into a new slot at the end, so existing indices keep their meaning. On success
  // the new index is returned as a plain number, where path_add returns a reference.
  const int32_t copy = PathDuplicate(AssetArgument(p_args, 0, kPathTag, PathCount(), Check::Full));
  if (copy < 0) {
    // Set before the error is reported, so the result is defined whether or not the report
    // returns.
    script::RValueSetReal(&r_result, 0);
    script::ReportRuntimeError("Trying to duplicate non-existing path.");
    return;
  }
  script::RValueSetReal(&r_result, copy);
}
// Indices are handed on, not pointers, because an empty target slot is allowed: PathAssign makes a
// path there, while a pointer lookup would only give null.
ASSET_BUILTIN(PathAssignBuiltin) {
  const int32_t target = AssetArgument(p_args, 0, kPathTag, PathCount(), Check::Full);
  const int32_t source = AssetArgument(p_args, 1, kPathTag, PathCount(), Check::Full);
  if (!PathAssign(target, source)) script::ReportRuntimeError("Error assigning a path.");
}
ASSET_BUILTIN(PathAppendBuiltin) {
  CPath* path = PathObjectArgument(p_args, 0);
  const CPath* other = PathObjectArgument(p_args, 1);
  // Both arguments are looked up before either is tested, so both get their checks, but when both
  // paths are missing only the first error is reported.
  if (!path) {
    script::ReportRuntimeError("Appending to non-existing path.");
    return;
  }
  if (!other) {
    script::ReportRuntimeError("Appending a non-existing path.");
    return;
  }
  path->Append(other);
}
// The slot is emptied, not removed, so later paths keep their indices. The slot owned the path, so
// no CPath pointer may be kept across this call.
ASSET_BUILTIN(PathDeleteBuiltin) {
  const bool deleted = PathDelete(AssetArgument(p_args, 0, kPathTag, PathCount(), Check::Full));
  script::RValueSetReal(&r_result, deleted ? 1 : 0);
  if (!deleted) script::ReportRuntimeError("Trying to delete non-existing path.");
}
// The index of the new point is dropped and the result left untouched. Each call rebuilds the
// computed points, so a path built from n points is rebuilt n times.
ASSET_BUILTIN(PathAddPoint) {
  if (CPath* path = PathObjectArgument(p_args))
    path->AddPoint(script::ArgumentToFloat(p_args, 1), script::ArgumentToFloat(p_args, 2),
                   script::ArgumentToFloat(p_args, 3));
}
ASSET_BUILTIN(PathInsertPoint) {
  if (CPath* path = PathObjectArgument(p_args))
    path->InsertPoint(script::ArgumentToInt32(p_args, 1), script::ArgumentToFloat(p_args, 2),
                      script::ArgumentToFloat(p_args, 3), script::ArgumentToFloat(p_args, 4));
}
ASSET_BUILTIN(PathChangePoint) {
  if (CPath* path = PathObjectArgument(p_args))
    path->ChangePoint(script::ArgumentToInt32(p_args, 1), script::ArgumentToFloat(p_args, 2),
                      script::ArgumentToFloat(p_args, 3), script::ArgumentToFloat(p_args, 4));
}
ASSET_BUILTIN(PathDeletePoint) {
  if (CPath* path = PathObjectArgument(p_args)) path->DeletePoint(script::ArgumentToInt32(p_args, 1));
}
// Only the points go. The slot stays, so path_exists still answers 1 and new points follow the old
// kind, closed flag and precision.
ASSET_BUILTIN(PathClearPoints) {
  if (CPath* path = PathObjectArgument(p_args)) path->Clear();
}
ASSET_BUILTIN(PathReverse) {
  if (CPath* path = PathObjectArgument(p_args)) path->Reverse();
}
ASSET_BUILTIN(PathMirror) {
  if (CPath* path = PathObjectArgument(p_args)) path->Mirror();
}
ASSET_BUILTIN(PathFlip) {
  if (CPath* path = PathObjectArgument(p_args)) path->Flip();
}
ASSET_BUILTIN(PathRotate) {
  if (CPath* path = PathObjectArgument(p_args)) path->Rotate(script::ArgumentToFloat(p_args, 1));
}
// Works on the stored points about their centre, so calls add up: x values 0 and 100 scaled by 2
// become -50 and 150, and a second call makes them -150 and 250. A factor of 0 cannot be undone.
ASSET_BUILTIN(PathRescale) {
  if (CPath* path = PathObjectArgument(p_args))
    path->Scale(script::ArgumentToFloat(p_args, 1), script::ArgumentToFloat(p_args, 2));
}
ASSET_BUILTIN(PathShift) {
  if (CPath* path = PathObjectArgument(p_args))
    path->Shift(script::ArgumentToFloat(p_args, 1), script::ArgumentToFloat(p_args, 2));
}

// draw_path (path, x, y, absolute): the path index read as a plain number.
ASSET_BUILTIN(DrawPathBuiltin) {
  // No type or range check comes before this lookup, so PathGet's null is the only guard against
  // an index without a path.
  const CPath* path = PathGet(script::ArgumentToInt32(p_args, 0));
  if (!path) {
    script::ReportRuntimeError("Trying to drawn non-existing path.");
    return;
  }
  // With absolute set, x and y are not read and the path is drawn at its own coordinates.
  // Otherwise its start is moved to (x, y): a path starting at (10,20) drawn at (100,100) is
  // shifted by (90,80).
  if (script::ArgumentToBool(p_args, 3))
    path->Draw(0, 0, true);
  else
    path->Draw(script::ArgumentToFloat(p_args, 1), script::ArgumentToFloat(p_args, 2), false);
}

// --- Objects ---------------------------------------------------------------------------------

ASSET_BUILTIN(ObjectExistsBuiltin) {
  script::RValueSetBool(&r_result,
                        ObjectExists(AssetArgument(p_args, 0, kObjectTag, ObjectCount(), Check::Quiet)));
}
ASSET_BUILTIN(ObjectGetNameBuiltin) {
  // The index may lie outside the table here, so ObjectExists is asked before the name is fetched.
  // An existing object with a null name answers an empty string.
  const int32_t index = AssetArgument(p_args, 0, kObjectTag, ObjectCount(), Check::TypeOnly);
  const char* name = ObjectExists(index) ? ObjectGetName(index) : "<undefined>";
  script::RValueSetStringCopy(&r_result, name ? name : "");
}
ASSET_BUILTIN(ObjectGetSprite) {
  const CObjectDef* object = ObjectArgument(p_args);
  SetRef(r_result, kSpriteTag, object ? object->sprite_index : -1);
}
ASSET_BUILTIN(ObjectGetMask) {
  const CObjectDef* object = ObjectArgument(p_args);
  SetRef(r_result, kSpriteTag, object ? object->mask_index : -1);
}
ASSET_BUILTIN(ObjectGetParent) {
  const CObjectDef* object = ObjectArgument(p_args);
  SetRef(r_result, kObjectTag, object ? object->parent_index : -1);
}
void FlagQuery(RValue& r_result, const RValue* p_args, uint32_t p_flag) {
  const CObjectDef* object = ObjectArgument(p_args);
  script::RValueSetReal(&r_result, object && (object->flags & p_flag) ? 1 : 0);
}
// Sets or clears just the bits of p_flag; the other flags share the same word and must survive.
void FlagSet(const RValue* p_args, uint32_t p_flag) {
  CObjectDef* object = ObjectArgument(p_args);
  if (!object) return;
  if (script::ArgumentToBool(p_args, 1))
    object->flags |= p_flag;
  else
    object->flags &= ~p_flag;
}
ASSET_BUILTIN(ObjectGetSolid) {
  FlagQuery(r_result, p_args, kObjectSolid);
}
ASSET_BUILTIN(ObjectGetVisible) {
  FlagQuery(r_result, p_args, kObjectVisible);
}
ASSET_BUILTIN(ObjectGetPersistent) {
  FlagQuery(r_result, p_args, kObjectPersistent);
}
// Physics use is a field of its own and not a bit in flags, so FlagQuery cannot serve here.
ASSET_BUILTIN(ObjectGetPhysics) {
  const CObjectDef* object = ObjectArgument(p_args);
  script::RValueSetReal(&r_result, object && object->uses_physics ? 1 : 0);
}
// Walks the parents from the object's own parent up; the object itself does not count.
ASSET_BUILTIN(ObjectIsAncestor) {
  const CObjectDef* object = ObjectArgument(p_args, 0);
  const int32_t ancestor = AssetArgument(p_args, 1, kObjectTag, ObjectCount(), Check::Full);
  bool found = false;
  int32_t steps = 0;
  // The step limit ends the walk when parents form a loop. For object 3 with parent 2, whose
  // parent is 0, the walk compares 2, then 0, and stops at -1 if neither matched. A negative
  // ancestor never matches, as only indices from 0 up are compared.
  for (int32_t up = object ? object->parent_index : -1; up >= 0 && steps <= ObjectCount() && !found;
       ++steps) {
    found = up == ancestor;
    const CObjectDef* next = FindObjectByIndex(up);
    up = next ? next->parent_index : -1;
  }
  script::RValueSetReal(&r_result, found ? 1 : 0);
}
// The sprite index is stored as converted, without a check against the sprites.
ASSET_BUILTIN(ObjectSetSprite) {
  if (CObjectDef* object = ObjectArgument(p_args)) object->sprite_index = script::ArgumentToInt32(p_args, 1);
}
ASSET_BUILTIN(ObjectSetMask) {
  if (CObjectDef* object = ObjectArgument(p_args)) object->mask_index = script::ArgumentToInt32(p_args, 1);
}
ASSET_BUILTIN(ObjectSetSolid) {
  FlagSet(p_args, kObjectSolid);
}
ASSET_BUILTIN(ObjectSetVisible) {
  FlagSet(p_args, kObjectVisible);
}
ASSET_BUILTIN(ObjectSetPersistent) {
  FlagSet(p_args, kObjectPersistent);
}

#undef ASSET_BUILTIN

// Script name, argument count and function. The count has to cover the highest argument index the
// function reads: path_insert_point reads up to index 4, so it has 5.
constexpr WorldBuiltinRow kPathBuiltins[] = {
    {"path_exists", 1, PathExistsBuiltin},
    {"path_get_name", 1, PathGetNameBuiltin},
    {"path_get_length", 1, PathGetLength},
    {"path_get_kind", 1, PathGetKind},
    {"path_get_closed", 1, PathGetClosed},
    {"path_get_precision", 1, PathGetPrecision},
    {"path_get_number", 1, PathGetNumber},
    {"path_get_point_x", 2, PathGetPointX},
    {"path_get_point_y", 2, PathGetPointY},
    {"path_get_point_speed", 2, PathGetPointSpeed},
    {"path_get_x", 2, PathGetX},
    {"path_get_y", 2, PathGetY},
    {"path_get_speed", 2, PathGetSpeed},
    {"path_set_kind", 2, PathSetKind},
    {"path_set_closed", 2, PathSetClosed},
    {"path_set_precision", 2, PathSetPrecision},
    {"path_add", 0, PathAddBuiltin},
    {"path_duplicate", 1, PathDuplicateBuiltin},
    {"path_assign", 2, PathAssignBuiltin},
    {"path_append", 2, PathAppendBuiltin},
    {"path_delete", 1, PathDeleteBuiltin},
    {"path_add_point", 4, PathAddPoint},
    {"path_insert_point", 5, PathInsertPoint},
    {"path_change_point", 5, PathChangePoint},
    {"path_delete_point", 2, PathDeletePoint},
    {"path_clear_points", 1, PathClearPoints},
    {"path_reverse", 1, PathReverse},
    {"path_mirror", 1, PathMirror},
    {"path_flip", 1, PathFlip},
    {"path_rotate", 2, PathRotate},
    {"path_rescale", 3, PathRescale},
    {"path_shift", 3, PathShift},
    {"draw_path", 4, DrawPathBuiltin},
};

constexpr WorldBuiltinRow kObjectBuiltins[] = {
    {"object_exists", 1, ObjectExistsBuiltin},         {"object_get_name", 1, ObjectGetNameBuiltin},
    {"object_get_sprite", 1, ObjectGetSprite},         {"object_get_mask", 1, ObjectGetMask},
    {"object_get_parent", 1, ObjectGetParent},         {"object_get_solid", 1, ObjectGetSolid},
    {"object_get_visible", 1, ObjectGetVisible},       {"object_get_persistent", 1, ObjectGetPersistent},
    {"object_get_physics", 1, ObjectGetPhysics},       {"object_is_ancestor", 2, ObjectIsAncestor},
    {"object_set_sprite", 2, ObjectSetSprite},         {"object_set_mask", 2, ObjectSetMask},
    {"object_set_solid", 2, ObjectSetSolid},           {"object_set_visible", 2, ObjectSetVisible},
    {"object_set_persistent", 2, ObjectSetPersistent},
};

}  // namespace

void RegisterPathBuiltins() {
  RegisterWorldBuiltinRows(kPathBuiltins);
}
void RegisterObjectBuiltins() {
  RegisterWorldBuiltinRows(kObjectBuiltins);
}

}  // namespace world
