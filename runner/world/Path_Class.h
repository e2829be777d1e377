#pragma once
// Paths: polylines or smooth curves through control points, each point carrying a speed factor
// in percent (100 = the path speed unchanged), and the table that holds them by index.
//
// A path keeps its control points and the computed points it is sampled into, with the distance
// of each computed point along the polyline from the first; every change rebuilds the computed
// points. A straight path's computed points are its control points (the first repeated at the
// end when closed); a smooth one is built by midpoint subdivision of quadratic pieces, each piece
// subdivided at most `precision` times and only while its control points lie more than 4 pixels
// apart. Positions are fractions of the length, 0 at the first computed point and 1 at the last.
//
// The path table: slot positions are path indices, a slot may be empty (a deleted path, or an
// empty slot of the game data), deleting never renumbers. Each slot owns its path and its name.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ByteReader;
}

namespace world {

struct PathPoint {
  float x = 0;
  float y = 0;
  float speed = 0;
};

struct PathComputedPoint {
  float x = 0;
  float y = 0;
  float speed = 0;
  float distance = 0;
};

enum class PathKind : uint32_t {
  Straight = 0,  // straight lines between the points
  Smooth = 1,    // a smooth curve
};

class CPath {
 public:
  static constexpr uint32_t kMaxPrecision = 8;

  // Kind and precision are stored as the data gives them; closed is any non-zero value.
  void Load(uint32_t p_kind, bool p_closed, uint32_t p_precision, std::vector<PathPoint> p_points);
  // Point editors: an index out of range changes nothing.
  int32_t AddPoint(float p_x, float p_y, float p_speed);
  void InsertPoint(int32_t p_index, float p_x, float p_y, float p_speed);
  void ChangePoint(int32_t p_index, float p_x, float p_y, float p_speed);
  void DeletePoint(int32_t p_index);
  // Drops every point; kind, closed and precision stay.
  void Clear();
  // Adds p_other's points after this path's; nothing for a missing or empty path.
  void Append(const CPath* p_other);
  // Takes p_other's kind, closed flag, precision and points.
  void Assign(const CPath& p_other);
  void SetClosed(bool p_closed);
  // 0 or 1; any other value stores 0.
  void SetKind(uint32_t p_kind);
  // Clamped to 0 ... 8.
  void SetPrecision(int32_t p_precision);

  [[nodiscard]] bool GetClosed() const { return m_closed; }
  [[nodiscard]] int32_t GetNumber() const { return int32_t(m_points.size()); }
  [[nodiscard]] uint32_t GetKind() const { return m_kind; }
  [[nodiscard]] float GetLength() const { return m_length; }
  [[nodiscard]] uint32_t GetPrecision() const { return m_precision; }
  [[nodiscard]] const std::vector<PathComputedPoint>& Computed() const { return m_computed; }
  // The control point, or (0, 0, 1) for an index out of range.
  [[nodiscard]] PathPoint GetPoint(int32_t p_index) const;
  // The place at fraction p_t of the length (clamped to [0, 1]); (0, 0, 100) without points.
  [[nodiscard]] PathPoint GetPosition(float p_t) const;
  // The middle of the control points' bounding box; (0, 0) without points.
  [[nodiscard]] PathPoint GetCenter() const;

  // Transformations of the control points about the centre taken before the change.
  void Shift(float p_dx, float p_dy);
  void Flip();
  void Mirror();
  void Reverse();
  void Rotate(float p_degrees);
  void Scale(float p_sx, float p_sy);

  // Draws the path in the draw colour as one line strip sampled about every kDrawSpacing pixels
  // of its length, from its start to its end (back to its start when closed), at most
  // graphics::kMaxBatchVertices points. Absolute: the path moved by (p_x, p_y); otherwise moved so
  // that its start lies at (p_x, p_y). Nothing without a renderer or for a path shorter than
  // half the spacing.
  void Draw(float p_x, float p_y, bool p_absolute) const;
  static constexpr float kDrawSpacing = 4.0f;

 private:
  void Rebuild();
  void BuildCurve();
  void SubdividePiece(uint32_t p_depth, const PathPoint& p_a, const PathPoint& p_b, const PathPoint& p_c);
  void AddComputed(const PathPoint& p_point);

  std::vector<PathPoint> m_points;
  std::vector<PathComputedPoint> m_computed;
  uint32_t m_kind = 0;
  bool m_closed = true;
  uint32_t m_precision = 4;
  float m_length = 0;
};

// --- The path table ------------------------------------------------------------------------------
// Reads the "PATH" chunk: u32 N, N u32 record offsets (0 = empty slot), records {u32 name offset,
// u32 kind, u32 closed, u32 precision, u32 P, P x {f32 x, f32 y, f32 speed}}, offsets relative to
// the file. False (nothing changed) for a malformed chunk.
[[nodiscard]] bool PathChunkLoad(platform::ByteReader p_payload, platform::ByteReader p_file);
// Appends a slot named "__newpath<index>" holding a new empty path; returns its index.
int32_t PathAdd();
// Appends a slot holding a copy of the path; -1 when no path has that index.
int32_t PathDuplicate(int32_t p_index);
// Copies the source path into the target slot (made when empty); self-assignment is reported.
bool PathAssign(int32_t p_target, int32_t p_source);
bool PathDelete(int32_t p_index);
[[nodiscard]] CPath* PathGet(int32_t p_index);
[[nodiscard]] bool PathExists(int32_t p_index);
// "<undefined>" when no path has that index.
[[nodiscard]] const char* PathGetName(int32_t p_index);
// Slots, empty ones included.
[[nodiscard]] int32_t PathCount();
[[nodiscard]] int32_t PathCountExisting();
// The table's capacity in slots (grown by half, or to the count + 11 when that is not enough).
[[nodiscard]] int32_t PathCapacity();
[[nodiscard]] int32_t PathFindByName(const char* p_name);
void PathCollectIds(std::vector<int32_t>& r_ids);
void PathFreeAll();

}  // namespace world
