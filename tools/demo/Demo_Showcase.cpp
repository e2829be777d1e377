#include "tools/demo/Demo_Showcase.h"

#include <cmath>
#include <string>
#include <utility>

#include "game/assets/Asset_Names.h"
#include "tools/demo/Demo_Art.h"
#include "tools/wad/Wad_Sequences.h"
#include "tools/wad/Wad_Ui_Layers.h"

namespace demo {

namespace {

using namespace game::assets;

// The room: a world of 10 pixels a metre under Earth's gravity.
constexpr float kGravity = 10.0f;
constexpr float kPixelsToMetres = 0.1f;
// The bodies: the crates' boxes and the coins' circles about their sprites' centres, each as large
// as its picture: a wooden crate filling its 32-pixel cell, a coin's disc of 9 pixels' radius.
constexpr float kCrateHalf = 16.0f;
constexpr float kCoinRadius = 9.0f;
constexpr float kFloorHalf = 16.0f;
constexpr float kBodyDensity = 0.5f;
constexpr float kCoinRestitution = 0.6f;
constexpr float kFriction = 0.4f;
constexpr int32_t kShowcaseGroup = 1;
constexpr int32_t kPhysicsCircle = 0;
constexpr int32_t kPhysicsBox = 1;
// The floor: one static body across the room whose top is the sea floor's ground line (three
// tile rows above the room's bottom), twenty cells wide.
constexpr int32_t kRoomWidth = 640, kRoomHeight = 480, kFloorRows = 3;
constexpr int32_t kFloorX = kRoomWidth / 2, kFloorY = kRoomHeight - kFloorRows * kTileSize + 16;
constexpr float kFloorScale = 20.0f;
// Bodies dropped from the top, a crate and a coin in turn, each a little to the right.
constexpr int32_t kDropped = 8;
constexpr int32_t kDropLeft = 140, kDropStep = 48, kDropTop = 60, kDropRise = 24;
// The layer ids of the showcase's own layers, above every manifest layer's.
constexpr int32_t kSequenceLayerId = 9001;
constexpr int32_t kSequenceLayerDepth = -10;
// The sequence: two seconds at 30 frames a second, looping; the jellyfish swims from the left to
// the right and back at the height of the room's middle.
constexpr float kSequenceFrames = 60;
constexpr float kSequenceSpeed = 30;
constexpr int32_t kLoopPingPong = 2;
constexpr float kSwimLeft = 120, kSwimRight = 520, kSwimY = 240;
constexpr float kSwayDegrees = 20;
// Parameter track sub types.
constexpr int32_t kTrackPosition = 14;
constexpr int32_t kTrackRotation = 8;
constexpr int32_t kSwayCurve = 0;  // its index in the curve chunk
constexpr int32_t kLinear = 1;
// The UI panel: a strip across the top, its items in a row with gaps.
constexpr float kPanelHeight = 72;
constexpr float kPanelPadding = 12;
constexpr float kPanelGap = 16;
constexpr float kTitleWidth = 120;
constexpr int32_t kRow = 2;  // flex direction row
constexpr int32_t kAlignCentre = 2;
constexpr uint32_t kPoints = 1, kPercent = 2;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kGold = 0xFF40D0FFu;
// The vector sprite, in pixels about its top-left corner, placed right of the drop, above the
// swim: a bubble of a radial gradient (pale at its heart, deep blue at its rim, shaded by its
// points' colours over two rings) and a solid orange starfish beside it, both with fringes.
constexpr int32_t kVectorWidth = 108, kVectorHeight = 64;
constexpr int32_t kVectorX = 556, kVectorY = 136;
constexpr float kBubbleX = 32, kBubbleY = 32, kBubbleRadius = 28;
constexpr int32_t kBubbleSegments = 24;
constexpr float kBubbleRing = 0.6f;  // the inner ring's share of the radius
constexpr int32_t kBubbleRingStop = 150;
constexpr uint32_t kShowcaseBubbleHeart = 0xFFFFF0B0u, kShowcaseBubbleMiddle = 0xFFC0A040u,
                   kShowcaseBubbleRim = 0xFF602008u;
constexpr float kStarX = 84, kStarY = 34, kStarOuter = 22, kStarInner = 9;
constexpr int32_t kStarArms = 5;
constexpr uint32_t kStarColour = 0xFF2080FFu;
constexpr float kFringeReach = 1;
constexpr float kGradientHalfSide = 16384;  // the gradient square's half side its matrix maps
constexpr float kTau = 6.2831853f;

std::vector<std::pair<float, float>> ShowcaseBox(float p_half_width, float p_half_height) {
  return {{-p_half_width, -p_half_height},
          {p_half_width, -p_half_height},
          {p_half_width, p_half_height},
          {-p_half_width, p_half_height}};
}

wad::SequenceKeyDesc RealKey(int32_t p_channel, float p_value, int32_t p_curve = -1) {
  wad::SequenceKeyDesc key;
  key.channel = p_channel;
  key.value = p_value;
  key.words = {p_curve};
  return key;
}

wad::SequenceTrackDesc Track(const char* p_type, const char* p_name, int32_t p_sub_type = 0) {
  wad::SequenceTrackDesc track;
  track.type = p_type;
  track.name = p_name;
  track.sub_type = p_sub_type;
  return track;
}

// The sway in degrees, one way and back over the keyframe it shapes.
wad::AnimCurveDesc SwayCurve() {
  wad::CurveChannelDesc channel;
  channel.name = "sway";
  channel.type = 1;  // smooth
  channel.points = {{0, -kSwayDegrees}, {0.5f, kSwayDegrees}, {1, -kSwayDegrees}};
  return {"ac_showcase_sway", {channel}};
}

wad::SequenceDesc SwimSequence() {
  wad::SequenceDesc sequence;
  sequence.name = "seq_showcase_swim";
  sequence.loop_mode = kLoopPingPong;
  sequence.playback_speed = kSequenceSpeed;
  sequence.length = kSequenceFrames;
  wad::SequenceTrackDesc position = Track("RealTrack", "position", kTrackPosition);
  position.interpolation = kLinear;
  position.keyframes.push_back({0, 1, false, false, {RealKey(0, kSwimLeft), RealKey(1, kSwimY)}});
  position.keyframes.push_back(
      {kSequenceFrames - 1, 1, false, false, {RealKey(0, kSwimRight), RealKey(1, kSwimY)}});
  wad::SequenceTrackDesc rotation = Track("RealTrack", "rotation", kTrackRotation);
  rotation.keyframes.push_back({0, kSequenceFrames, false, false, {RealKey(0, 0, kSwayCurve)}});
  wad::SequenceTrackDesc jellyfish = Track("GraphicTrack", "jellyfish");
  jellyfish.sub_tracks = {position, rotation};
  wad::SequenceKeyDesc sprite;
  sprite.words = {s_jellyfish_shallows_pink_move};
  jellyfish.keyframes.push_back({0, kSequenceFrames, false, false, {sprite}});
  sequence.tracks = {jellyfish};
  return sequence;
}

wad::UiLengthDesc Points(float p_value) {
  return {p_value, kPoints};
}

wad::UiNodeDesc Leaf(float p_width) {
  wad::UiNodeDesc leaf;
  leaf.lengths[0] = Points(p_width);
  leaf.lengths[1] = {100, kPercent};
  return leaf;
}

wad::UiNodeDesc TextElement(std::string p_text, uint32_t p_colour) {
  wad::UiNodeDesc text;
  text.type = wad::kUiText;
  text.asset = fnt_base;
  text.text = std::move(p_text);
  text.colour = p_colour;
  text.anchor = 3;  // middle left
  return text;
}

// The layer: one panel across the top holding a swimming jellyfish and two lines of text.
wad::UiLayerDesc ShowcaseUi() {
  wad::UiNodeDesc panel;
  panel.name = "showcase_panel";
  panel.lengths[0] = {100, kPercent};
  panel.lengths[1] = Points(kPanelHeight);
  panel.container.flex_direction = kRow;
  panel.container.align_items = kAlignCentre;
  panel.container.gap_column = kPanelGap;
  for (wad::UiLengthDesc& padding : panel.container.padding) padding = Points(kPanelPadding);
  wad::UiNodeDesc icon = Leaf(kPanelHeight - 2 * kPanelPadding);
  wad::UiNodeDesc sprite;
  sprite.type = wad::kUiSprite;
  sprite.asset = s_jellyfish_shallows_pink_move;
  sprite.anchor = 4;  // middle centre
  sprite.stretch_width = sprite.stretch_height = true;
  sprite.keep_aspect = true;
  icon.children = {sprite};
  wad::UiNodeDesc title = Leaf(kTitleWidth);
  title.children = {TextElement("Showcase", kGold)};
  wad::UiNodeDesc caption = Leaf(0);
  caption.flex_grow = 1;
  caption.children = {TextElement("a sequence, a UI layer, physics", kWhite)};
  panel.children = {icon, title, caption};
  wad::UiLayerDesc layer;
  layer.name = kShowcaseUiLayer;
  layer.visible = false;
  layer.children = {panel};
  return layer;
}

// A fringe around a closed outline of points p_first.. (each reaching outward from p_centre).
void AddFringe(wad::VectorShapeDesc& r_shape, uint16_t p_first, int32_t p_count, float p_cx, float p_cy) {
  for (int32_t i = 0; i < p_count; ++i) {
    const float x = r_shape.points[2 * size_t(p_first + i)], y = r_shape.points[2 * size_t(p_first + i) + 1];
    const float length = std::hypot(x - p_cx, y - p_cy);
    r_shape.fringe_points.push_back(x + (x - p_cx) / length * kFringeReach);
    r_shape.fringe_points.push_back(y + (y - p_cy) / length * kFringeReach);
    const int32_t next = (i + 1) % p_count;
    for (int32_t index : {p_first + i, i, p_first + next, next})
      r_shape.fringe_edges.push_back(uint16_t(index));
  }
}

// The bubble: its heart, then an inner ring and the rim, each of kBubbleSegments points.
wad::VectorShapeDesc Bubble() {
  wad::VectorShapeDesc bubble;
  const float scale = kBubbleRadius / kGradientHalfSide;
  bubble.gradient = wad::VectorGradientFillDesc{
      1,
      0,
      {scale, 0, kBubbleX, 0, scale, kBubbleY},
      {{0, kShowcaseBubbleHeart}, {kBubbleRingStop, kShowcaseBubbleMiddle}, {255, kShowcaseBubbleRim}}};
  bubble.points = {kBubbleX, kBubbleY};
  bubble.colours = {kShowcaseBubbleHeart};
  for (const auto& [reach, colour] :
       {std::pair{kBubbleRing, kShowcaseBubbleMiddle}, std::pair{1.0f, kShowcaseBubbleRim}})
    for (int32_t i = 0; i < kBubbleSegments; ++i) {
      const float angle = kTau * float(i) / float(kBubbleSegments);
      bubble.points.push_back(kBubbleX + kBubbleRadius * reach * std::cos(angle));
      bubble.points.push_back(kBubbleY + kBubbleRadius * reach * std::sin(angle));
      bubble.colours.push_back(colour);
    }
  for (int32_t i = 0; i < kBubbleSegments; ++i) {
    const int32_t next = (i + 1) % kBubbleSegments;
    const int32_t inner = 1 + i, inner_next = 1 + next, rim = 1 + kBubbleSegments + i,
                  rim_next = 1 + kBubbleSegments + next;
    for (int32_t index : {0, inner, inner_next, inner, rim, rim_next, inner, rim_next, inner_next})
      bubble.triangles.push_back(uint16_t(index));
  }
  AddFringe(bubble, 1 + kBubbleSegments, kBubbleSegments, kBubbleX, kBubbleY);
  return bubble;
}

// The starfish: its centre, then its outline's points, tips and notches in turn.
wad::VectorShapeDesc Starfish() {
  wad::VectorShapeDesc star;
  star.colour = kStarColour;
  star.points = {kStarX, kStarY};
  for (int32_t i = 0; i < 2 * kStarArms; ++i) {
    const float angle = kTau * float(i) / float(2 * kStarArms) - kTau / 4;
    const float reach = i % 2 == 0 ? kStarOuter : kStarInner;
    star.points.push_back(kStarX + reach * std::cos(angle));
    star.points.push_back(kStarY + reach * std::sin(angle));
  }
  for (int32_t i = 0; i < 2 * kStarArms; ++i)
    for (int32_t index : {0, 1 + i, 1 + (i + 1) % (2 * kStarArms)}) star.triangles.push_back(uint16_t(index));
  AddFringe(star, 1, 2 * kStarArms, kStarX, kStarY);
  return star;
}

}  // namespace

void ShapeShowcaseSprite(int32_t p_sprite, wad::SpriteDesc& r_sprite) {
  if (p_sprite != s_showcase_vector) return;
  r_sprite.kind = 3;
  r_sprite.frames.clear();  // its fills name no frame entry
  r_sprite.masks.clear();
  r_sprite.collision_kind = 0;
  r_sprite.width = kVectorWidth;
  r_sprite.height = kVectorHeight;
  r_sprite.bbox_left = r_sprite.bbox_top = 0;
  r_sprite.bbox_right = kVectorWidth - 1;
  r_sprite.bbox_bottom = kVectorHeight - 1;
  r_sprite.x_origin = kVectorWidth / 2;
  r_sprite.y_origin = kVectorHeight / 2;
  wad::VectorDesc vector;
  vector.shapes = {Bubble(), Starfish()};
  vector.bounds = {0, float(kVectorWidth), 0, float(kVectorHeight)};
  vector.width = kVectorWidth;
  vector.height = kVectorHeight;
  r_sprite.vector = std::move(vector);
}

void ShapeShowcaseObject(int32_t p_object, wad::ObjectDesc& r_object) {
  if (p_object != o_showcase_crate && p_object != o_showcase_coin && p_object != o_showcase_floor) return;
  r_object.uses_physics = true;
  r_object.friction = kFriction;
  // Bodies touch where their objects share a positive collision group (no Collision events here).
  r_object.collision_group = kShowcaseGroup;
  if (p_object == o_showcase_coin) {
    r_object.collision_shape = kPhysicsCircle;
    r_object.points = {{0, 0}, {kCoinRadius, kCoinRadius}};  // the centre, then the radius
    r_object.density = kBodyDensity;
    r_object.restitution = kCoinRestitution;
  } else {
    r_object.collision_shape = kPhysicsBox;
    const float half = p_object == o_showcase_crate ? kCrateHalf : kFloorHalf;
    r_object.points = ShowcaseBox(half, half);
    r_object.density = p_object == o_showcase_crate ? kBodyDensity : 0.0f;  // the floor stays put
  }
}

void PlaceShowcase(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id) {
  if (p_room != rm_showcase) return;
  r_room.physics = true;
  r_room.gravity_y = kGravity;
  r_room.pixels_to_metres = kPixelsToMetres;
  auto place = [&](int32_t p_object, int32_t p_x, int32_t p_y, float p_xscale) {
    wad::RoomInstanceDesc instance;
    instance.object = p_object;
    instance.x = p_x;
    instance.y = p_y;
    instance.xscale = p_xscale;
    instance.id = r_next_id++;
    r_room.instances.push_back(instance);
    r_room.creation_order.push_back(instance.id);
  };
  place(o_showcase_floor, kFloorX, kFloorY, kFloorScale);
  place(o_showcase_vector, kVectorX, kVectorY, 1.0f);
  for (int32_t i = 0; i < kDropped; ++i)
    place(i % 2 == 0 ? o_showcase_crate : o_showcase_coin, kDropLeft + i * kDropStep,
          kDropTop + (i % 3) * kDropRise, 1.0f);
}

int32_t ShowcaseInstanceCount() {
  return 2 + kDropped;
}

std::vector<wad::LayerDesc> ShowcaseLayers(int32_t p_room) {
  if (p_room != rm_showcase) return {};
  wad::LayerDesc layer;
  layer.name = "Sequence";
  layer.id = kSequenceLayerId;
  layer.depth = kSequenceLayerDepth;
  layer.type = static_cast<int32_t>(wad::LayerDescType::kAssets);
  wad::LayerSequenceDesc element;
  element.sequence_index = 0;
  layer.sequences = std::vector<wad::LayerSequenceDesc>{element};
  return {layer};
}

void AddShowcaseAssets(wad::WadWriter& p_writer) {
  wad::AddAnimCurves(p_writer, {SwayCurve()});
  wad::AddSequences(p_writer, {SwimSequence()});
  wad::AddUiLayers(p_writer, {ShowcaseUi()});
}

}  // namespace demo
