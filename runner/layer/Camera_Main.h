#pragma once
// Cameras: `CCamera`, a view rectangle in the room with an angle, an optional followed instance
// or object, three script hooks (begin, end, update) and the matrices drawing uses; and
// `CCameraManager`, the one owner of every camera, which gives out camera ids and keeps the
// active camera, the default camera id and the cameras of the current room's eight views; and
// `CameraSystem`, the layer subsystem's owner (Layer_Owner.h): the running game's manager with the
// room's drawing state, made by start-up before the world's rooms and freed by shut-down after the
// final collection (tests make one per test).
//
// Invariants:
//   - a camera's id is its slot in the manager's table; a slot holds at most one camera;
//   - the inverse, view-projection and inverse view-projection matrices always follow the view
//     and projection: they are recomputed whenever either is set, never per use;
//   - `needs_rebuild` set means the view and projection must be rebuilt from position, size and
//     angle before the camera is used; every rebuild clears it;
//   - the active camera, the fallback camera and the view table hold cameras of the table only:
//     destroying a camera clears every one of them that names it;
//   - a camera's `Camera_GCProxy` reaches the camera only through its camera pointer, cleared
//     before the camera is freed.
//
// Threads: main thread only (the collector may free a cut-loose proxy on its thread).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/layer/Layer.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace data {
class IBuffer;
}

namespace layer {

class Camera_GCProxy;

using graphics::Matrix44;

// The six matrices a camera keeps, in field order.
enum class CameraMatrix : int32_t {
  Projection = 0,
  View = 1,
  ViewProjection = 2,
  InverseProjection = 3,
  InverseView = 4,
  InverseViewProjection = 5,
};
inline constexpr int32_t kCameraMatrixCount = 6;

// The three script slots, in field order.
enum class CameraScript : int32_t {
  Begin = 0,   // run before a view is drawn through the camera
  End = 1,     // run after it
  Update = 2,  // replaces target following in the per-step update
};
inline constexpr int32_t kCameraScriptCount = 3;

// A target above this value is an instance id; 0 up to it an object index.
inline constexpr int32_t kLastObjectIndex = 99999;

// The builders put the eye at platform::kOrthoEyeDistance and the far plane at
// platform::kViewFarPlane.
inline constexpr float kDegreesToRadians = 0.017453292f;

class CCamera {
 public:
  CCamera();
  ~CCamera();
  CCamera(const CCamera&) = delete;
  CCamera& operator=(const CCamera&) = delete;

  // Back to the defaults: identity matrices, an empty view, no target, no scripts (the old
  // script values are released), `simple2D` set.
  void Reset();
  // Cuts the proxy loose and releases the script values (before the camera is freed).
  void Release();

  // --- Reading --------------------------------------------------------------------------------
  [[nodiscard]] int32_t GetId() const { return id; }
  [[nodiscard]] float GetViewX() const { return view_x; }
  [[nodiscard]] float GetViewY() const { return view_y; }
  [[nodiscard]] float GetViewWidth() const { return view_width; }
  [[nodiscard]] float GetViewHeight() const { return view_height; }
  [[nodiscard]] float GetAngle() const { return angle; }
  [[nodiscard]] const Matrix44& Matrix(CameraMatrix p_which) const { return matrices[size_t(p_which)]; }
  [[nodiscard]] const Matrix44& GetViewMatrix() const { return Matrix(CameraMatrix::View); }
  [[nodiscard]] const Matrix44& GetProjMatrix() const { return Matrix(CameraMatrix::Projection); }
  [[nodiscard]] const Matrix44& GetViewProjMatrix() const { return Matrix(CameraMatrix::ViewProjection); }
  [[nodiscard]] const Matrix44& GetInverseViewProjMatrix() const {
    return Matrix(CameraMatrix::InverseViewProjection);
  }
  [[nodiscard]] bool IsSimple2D() const { return simple_2d; }
  // Whether the view and projection wait to be rebuilt from position, size and angle.
  [[nodiscard]] bool HasAutoView() const { return needs_rebuild; }
  // A projection without perspective (element 11 is 0).
  [[nodiscard]] bool IsOrthographic() const { return GetProjMatrix().m[11] == 0.0f; }
  // The projection as drawing receives it: y turned over.
  [[nodiscard]] Matrix44 GetFlippedProjMatrix() const;
  [[nodiscard]] const script::RValue& Script(CameraScript p_slot) const { return scripts[size_t(p_slot)]; }

  // --- Setting (store the value only; callers set `needs_rebuild` when they mean it) ----------
  void SetViewX(float p_value) { view_x = p_value; }
  void SetViewY(float p_value) { view_y = p_value; }
  void SetViewWidth(float p_value) { view_width = p_value; }
  void SetViewHeight(float p_value) { view_height = p_value; }
  void SetAngle(float p_value) { angle = p_value; }
  // Store the matrix and its inverse, recompute the view-projection and its inverse, and the
  // simple flag.
  void SetViewMatrix(const Matrix44& p_matrix);
  void SetProjMatrix(const Matrix44& p_matrix);
  // `simple2D`: projection elements 1, 2, 4, 6, 8, 9, 11 and view elements 2, 6 all exactly 0.
  void UpdateSimpleFlag();
  // Stores a script value into a slot after checking it (world::ValidateScriptReference, with the
  // setter's built-in name in the error text); a refused value leaves the slot as it was.
  static void SetScriptValue(CCamera* p_camera, CameraScript p_slot, const script::RValue& p_value);
  // The six matrices, the view rectangle and the angle of p_source.
  void CopyTransforms(const CCamera& p_source);

  // --- Matrices -------------------------------------------------------------------------------
  // A look-at from (cx, cy, -eye distance) to (cx, cy, 0) turned by the angle, and an orthographic
  // projection of the view's size; clears `needs_rebuild`.
  void BuildOrtho(float p_cx, float p_cy);
  // The same look-at from (cx, cy, -view width) with a perspective projection that shows the
  // view's size on the plane z = 0; clears `needs_rebuild`.
  void BuildPerspective(float p_cx, float p_cy);
  // Around the view's centre, perspective when the projection has one, else orthographic.
  void Rebuild();

  // --- Step and drawing -----------------------------------------------------------------------
  // Once per step: the update script, else target following within borders and speeds, then a
  // rebuild when one is due.
  void Update();
  // Makes the camera current for drawing: rebuild when due, the renderer's visible room region,
  // view and y-turned projection to the renderer.
  void Apply();

  // --- Scripts --------------------------------------------------------------------------------
  // Runs a script value with the camera-script instance as self (the current event object is
  // the camera's id meanwhile); false for -1, true otherwise.
  bool RunScript(const script::RValue& p_value);
  bool RunBeginScript() { return RunScript(Script(CameraScript::Begin)); }
  bool RunEndScript() { return RunScript(Script(CameraScript::End)); }

  // Fields in the record's order.
  Camera_GCProxy* proxy = nullptr;
  std::array<Matrix44, kCameraMatrixCount> matrices{};
  float view_x = 0;
  float view_y = 0;
  float view_width = 0;
  float view_height = 0;
  float speed_x = 0;  // the most the view moves per update on x; negative: no limit
  float speed_y = 0;
  float border_x = 0;  // the margin kept between the followed instance and the view's edges
  float border_y = 0;
  float angle = 0;      // degrees
  int32_t target = -1;  // instance id above 99999, object index 0 to 99999, none when negative
  int32_t id = -1;      // the table slot; -1 until the camera is in the table
  std::array<script::RValue, kCameraScriptCount> scripts{};
  bool simple_2d = true;
  bool needs_rebuild = false;
  bool room_copy = false;       // made for a room instance
  bool keep_with_room = false;  // a room copy that survives its room's end

 private:
  // The instance the target names, live and not pending destruction, or null.
  [[nodiscard]] world::CInstance* FindTarget() const;
  void Follow(world::CInstance& p_instance);
};

// One cached port camera: its matrices and view, and the frame it was last used (-1 unused).
struct PortCameraEntry {
  std::array<Matrix44, kCameraMatrixCount> matrices{};
  float view_x = 0, view_y = 0, view_width = 0, view_height = 0, angle = 0;
  int64_t stamp = -1;
};
inline constexpr int32_t kPortCameraCacheSize = 16;
struct PortCameraCache {
  std::array<PortCameraEntry, kPortCameraCacheSize> entries{};
};

class CCameraManager {
 public:
  // The manager of the live `CameraSystem` (main thread). There must be one.
  [[nodiscard]] static CCameraManager& Get();

  // The owner calls Clear while the script runtime is up; the destructor touches nothing of it.
  CCameraManager() = default;
  ~CCameraManager() = default;
  CCameraManager(const CCameraManager&) = delete;
  CCameraManager& operator=(const CCameraManager&) = delete;

  // A new reset camera in the first empty slot at or after the first script slot (the table
  // doubles when none is empty); its id is its slot, which becomes the cached slot.
  CCamera* CreateCamera();
  // The cached slot's camera, the view table's, else a scan (a hit becomes the cached slot);
  // null for -1 and unknown ids.
  [[nodiscard]] CCamera* FindCamera(int32_t p_id);
  [[nodiscard]] CCamera* GetActiveCamera() const { return m_active; }
  // An unknown id leaves no active camera.
  void SetActiveCamera(int32_t p_id);
  // The fallback camera drawing uses when none is set, made on the first call.
  CCamera* GetDefaultCamera();
  // Frees the camera with that id and forgets it everywhere; nothing for an unknown id.
  void DestroyCamera(int32_t p_id);
  // Puts an existing record under id p_id (-1: the first free slot as CreateCamera), growing the
  // table when needed and destroying a camera already there.
  void InsertAt(std::unique_ptr<CCamera> p_camera, int32_t p_id);
  // With a current room: entry 0 the default camera id's camera, 1 to 8 the room views' cameras.
  void RefreshViewTable();
  // A camera made from a room view definition (rooms being read); its id.
  int32_t CreateFromRoomView(const world::RoomView& p_view);
  // The room copy of camera p_id, or null for an unknown id.
  CCamera* CloneCamera(int32_t p_id);
  // Room start: the camera-script instance, the view table.
  void StartRoom();
  // Room end: drops the camera-script instance, destroys the room copies not kept with their
  // room, empties the view table.
  void EndRoom();
  // Frees every camera and resets the manager (before the game data is processed, shut-down).
  void Clear();

  // The rooms of the game data have been read: later cameras look for slots after theirs.
  void MarkRoomCamerasRead() { m_first_script_slot = m_cached_slot < 0 ? 0 : m_cached_slot; }
  // Creates a camera whose id becomes the default camera id (game data load); its id.
  int32_t CreateDefaultCamera();

  [[nodiscard]] int32_t DefaultCameraId() const { return m_default_camera_id; }
  void SetDefaultCameraId(int32_t p_id) { m_default_camera_id = p_id; }
  [[nodiscard]] world::CInstance* ScriptInstance() const { return m_script_instance; }
  [[nodiscard]] int32_t SlotCount() const { return int32_t(m_table.size()); }
  [[nodiscard]] int32_t FirstScriptSlot() const { return m_first_script_slot; }

  // The port cameras built lately (ApplyCameraToPort); entries are only ever overwritten.
  PortCameraCache port_cache;

 private:
  void StoreInSlot(std::unique_ptr<CCamera> p_camera, int32_t p_slot);
  int32_t FirstFreeSlot();
  void DropScriptInstance();
  void ForgetCamera(const CCamera* p_camera);

  CCamera* m_active = nullptr;
  world::CInstance* m_script_instance = nullptr;
  std::vector<std::unique_ptr<CCamera>> m_table = std::vector<std::unique_ptr<CCamera>>(1);
  int32_t m_first_script_slot = 0;
  int32_t m_cached_slot = -1;
  CCamera* m_fallback = nullptr;
  std::array<CCamera*, world::kRoomViewCount + 1> m_view_table{};
  int32_t m_default_camera_id = -1;
};

// --- Colour helpers of drawing ------------------------------------------------------------------
// Clamped to 0..1, times 255, truncated.
[[nodiscard]] int32_t AlphaToByte(float p_alpha);
// Per colour byte a x (1 - t) + b x t, rounded to nearest (halves to even); top byte 0.
[[nodiscard]] uint32_t ColourLerp(uint32_t p_a, uint32_t p_b, float p_t);
[[nodiscard]] inline uint32_t PackColourAlpha(uint32_t p_colour, uint32_t p_alpha_byte) {
  return (p_alpha_byte << 24) | (p_colour & 0xFFFFFFu);
}

// The cameras' block of a saved game (Camera_Save.cpp). Reading checks the whole block first;
// with p_apply a block that reads whole replaces every camera (under their saved ids), and
// without it nothing changes. False for a block cut short or not a camera table.
void WriteCamerasToBuffer(data::IBuffer& r_buffer);
[[nodiscard]] bool ReadCamerasFromBuffer(data::IBuffer& r_buffer, bool p_apply);

}  // namespace layer
