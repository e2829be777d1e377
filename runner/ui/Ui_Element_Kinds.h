#pragma once
// The element kinds (Ui_Element.h), internal to the UI subsystem: their fields and the struct
// reader that their struct forms share.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/ui/Ui_Element.h"

namespace world {
struct CLayerElement;
}

namespace ui {

// Reads an element struct, remembering each key it looked at, so that the keys no reader looked at
// can be refused. Required keys that are missing raise their error.
class ElementStructReader {
 public:
  explicit ElementStructReader(script::VVObjectBase* p_struct);

  // The value of p_key, or null when it is absent.
  [[nodiscard]] const script::RValue* Find(const char* p_key, bool p_required);
  [[nodiscard]] int32_t Int(const char* p_key, int32_t p_default);
  [[nodiscard]] float Number(const char* p_key, float p_default);
  [[nodiscard]] bool Flag(const char* p_key, bool p_default);
  [[nodiscard]] std::string Text(const char* p_key, bool p_required);
  // The flex keys every kind reads, and "elementId" (accepted, ignored).
  void ReadFlex(FlexElementProperties& r_flex);
  // Raises "Unknown property" for the first variable no reader looked at.
  void RefuseUnknownKeys();

 private:
  script::VVObjectBase* m_struct;
  std::vector<int32_t> m_seen;
};

// Writes "type", the flex keys and "elementOrder".
void WriteElementCommon(script::VVObjectBase* p_struct, const char* p_type, const UILayerElement& p_element);
// The layer element of an attached element in the current room, or null.
[[nodiscard]] world::CLayerElement* AttachedLayerElement(int32_t p_element_id);
// Copies p_clip into the layer element's clip rectangle.
void SetElementClip(world::CLayerElement& r_element, const UiRect& p_clip);
// Stretches a natural size (p_natural_w x p_natural_h) into the node box of p_w x p_h by the flex
// properties; the result's scale factors are against the natural size.
struct StretchedSize {
  float width = 0;
  float height = 0;
};
[[nodiscard]] StretchedSize StretchGraphic(const FlexElementProperties& p_flex, float p_natural_w,
                                           float p_natural_h, float p_w, float p_h);

class UILayerInstance final : public UILayerElement {
 public:
  UILayerInstance() = default;
  ~UILayerInstance() override;
  [[nodiscard]] static std::unique_ptr<UILayerInstance> FromRecord(platform::ByteReader& p_file,
                                                                   uint32_t p_offset);
  [[nodiscard]] static std::unique_ptr<UILayerInstance> FromStruct(ElementStructReader& r_reader);

  void Attach(world::CLayer* p_layer, bool p_perform_events) override;
  [[nodiscard]] flex::Size Measure(const FlexNodeInfo& p_node, float p_width, float p_height) override;
  void ApplyLayout(const FlexNodeInfo& p_node, const UiRect& p_rect, const UiRect& p_clip,
                   bool p_clip_on) override;
  void ToStruct(script::RValue* r_result) const override;

  int32_t object_index = -1;
  int32_t instance_id = -1;
  script::VVObjectBase* variables = nullptr;  // held by the object container while kept
  int32_t pre_create_code = -1;               // code table indices
  int32_t creation_code = -1;
  float x_offset = 0;
  float y_offset = 0;
  float xscale = 1;
  float yscale = 1;
  float image_speed = 1;
  float image_index = 1;
  uint32_t colour = 0;
  float angle = 0;
  int32_t made_instance = -1;  // the id of the instance made at attach
};

// What sprite and sequence elements share: their fields in their chunk record's order (84 bytes
// each), and their struct form, whose keys differ only in their prefix and the frame's key.
class UILayerGraphic : public UILayerElement {
 public:
  // A kind's names: "Sprite", "sprite", "ImageIndex", its asset's reference tag.
  struct Kind {
    const char* type;
    const char* prefix;
    const char* frame_key;
    uint32_t ref_tag;
  };
  ~UILayerGraphic() override;
  void ToStruct(script::RValue* r_result) const override;

  std::optional<std::string> name;
  int32_t asset = -1;  // the sprite or sequence index
  float x_offset = 0;
  float y_offset = 0;
  float xscale = 1;
  float yscale = 1;
  uint32_t colour = 0;
  float image_speed = 1;
  int32_t speed_type = 0;
  float frame = 0;  // a sprite's image index, a sequence's head position
  float angle = 0;

 protected:
  explicit UILayerGraphic(const Kind& p_kind) : m_kind(p_kind) {}
  // The record's fields; false when it does not fit.
  [[nodiscard]] bool ReadRecord(platform::ByteReader& p_file, uint32_t p_offset);
  // The struct's keys but the asset's, which the kind reads (a reference checked against
  // p_asset_count slots).
  void ReadStruct(ElementStructReader& r_reader, int32_t p_asset_count);

 private:
  const Kind& m_kind;
};

class UILayerSpriteGraphic final : public UILayerGraphic {
 public:
  UILayerSpriteGraphic();
  [[nodiscard]] static std::unique_ptr<UILayerSpriteGraphic> FromRecord(platform::ByteReader& p_file,
                                                                        uint32_t p_offset);
  [[nodiscard]] static std::unique_ptr<UILayerSpriteGraphic> FromStruct(ElementStructReader& r_reader);

  void Attach(world::CLayer* p_layer, bool p_perform_events) override;
  [[nodiscard]] flex::Size Measure(const FlexNodeInfo& p_node, float p_width, float p_height) override;
  void ApplyLayout(const FlexNodeInfo& p_node, const UiRect& p_rect, const UiRect& p_clip,
                   bool p_clip_on) override;
};

// Its speed type is kept for the struct form only: a sequence plays by its own speed type.
class UILayerSequenceGraphic final : public UILayerGraphic {
 public:
  UILayerSequenceGraphic();
  [[nodiscard]] static std::unique_ptr<UILayerSequenceGraphic> FromRecord(platform::ByteReader& p_file,
                                                                          uint32_t p_offset);
  [[nodiscard]] static std::unique_ptr<UILayerSequenceGraphic> FromStruct(ElementStructReader& r_reader);

  void Attach(world::CLayer* p_layer, bool p_perform_events) override;
  [[nodiscard]] flex::Size Measure(const FlexNodeInfo& p_node, float p_width, float p_height) override;
  void ApplyLayout(const FlexNodeInfo& p_node, const UiRect& p_rect, const UiRect& p_clip,
                   bool p_clip_on) override;
};

class UILayerTextItem final : public UILayerElement {
 public:
  UILayerTextItem() = default;
  ~UILayerTextItem() override;
  [[nodiscard]] static std::unique_ptr<UILayerTextItem> FromRecord(platform::ByteReader& p_file,
                                                                   uint32_t p_offset);
  [[nodiscard]] static std::unique_ptr<UILayerTextItem> FromStruct(ElementStructReader& r_reader);

  void Attach(world::CLayer* p_layer, bool p_perform_events) override;
  [[nodiscard]] flex::Size Measure(const FlexNodeInfo& p_node, float p_width, float p_height) override;
  void ApplyLayout(const FlexNodeInfo& p_node, const UiRect& p_rect, const UiRect& p_clip,
                   bool p_clip_on) override;
  void ToStruct(script::RValue* r_result) const override;

  std::optional<std::string> name;
  float x_offset = 0;
  float y_offset = 0;
  int32_t font_index = -1;
  float xscale = 1;
  float yscale = 1;
  float angle = 0;
  uint32_t colour = 0;
  float origin_x = 0;
  float origin_y = 0;
  std::string text;
  int32_t alignment = 0;
  float char_spacing = 0;
  float line_spacing = 0;
  float frame_width = 0;
  float frame_height = 0;
  bool wrap = false;

 private:
  // The text's size in its font (Measure's rules), given the box for a kept aspect.
  [[nodiscard]] flex::Size MeasureText(const FlexNodeInfo& p_node, float p_width, float p_height) const;
};

// Reads the flags at p_at of a record: visible, anchor, then the five stretch and tile flags.
void ReadRecordFlex(platform::ByteReader& p_file, uint32_t p_at, FlexElementProperties& r_flex);
// The text at a text offset of the file (none for 0).
[[nodiscard]] std::optional<std::string> RecordText(platform::ByteReader& p_file, uint32_t p_offset);

}  // namespace ui
