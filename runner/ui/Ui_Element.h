#pragma once
// The four kinds of UI layer element (Ui_Layer.h's UILayerElement): an instance of an object, a
// sequence, a sprite and a text item, each with its fields, its chunk record and its struct form.
// Elements are made from the "UILR" chunk (Ui_Layer_Chunk.cpp) or from the "layerElements" array
// of a flex-panel struct; they become ordinary elements of their UI layer's room layer at attach.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/ui/Ui_Layer.h"

namespace ui {

// Element record types of the chunk.
inline constexpr int32_t kRecordInstance = 3;
inline constexpr int32_t kRecordSequence = 4;
inline constexpr int32_t kRecordSprite = 5;
inline constexpr int32_t kRecordText = 6;

// Sizes of the element records.
inline constexpr size_t kInstanceRecordSize = 88;
inline constexpr size_t kGraphicRecordSize = 84;
inline constexpr size_t kTextRecordSize = 108;

// Reference tags of the asset fields of the struct form.
inline constexpr uint32_t kRefTagObject = 0x01000000;
inline constexpr uint32_t kRefTagSprite = 0x01000001;
inline constexpr uint32_t kRefTagFont = 0x01000006;
inline constexpr uint32_t kRefTagSequence = 0x01000009;
inline constexpr uint32_t kRefTagInstance = 0x04000001;

// The element of a chunk record of type p_type at p_offset of p_file with p_order (a record that
// does not fit fails p_file and gives none). Instance records take their two code indices into
// the code table.
[[nodiscard]] std::unique_ptr<UILayerElement> ElementFromRecord(platform::ByteReader& p_file,
                                                                uint32_t p_offset, int32_t p_type,
                                                                int32_t p_order);
// A new panel container with the elements of an array of element structs and the clip flag. A
// malformed element raises its runtime error; what was read is then discarded.
[[nodiscard]] std::unique_ptr<UILayerFlexPanel> PanelFromElementStructs(const script::RValue& p_array,
                                                                        bool p_clip);

// The position of an anchor in a node rectangle (inclusive sides), offset by (p_dx, p_dy).
struct AnchorPoint {
  float x = 0;
  float y = 0;
};
[[nodiscard]] AnchorPoint AnchorPosition(const UiRect& p_rect, float p_dx, float p_dy, Origin p_anchor);

// The names of Origin values ("TopLeft" ... "Custom"); null outside them.
[[nodiscard]] const char* OriginName(Origin p_origin);
[[nodiscard]] std::optional<Origin> OriginOfName(const char* p_name);

}  // namespace ui
