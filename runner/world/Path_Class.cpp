/*
 * Keeps editable control points for each path, derives from them a polyline with running
 * distances, and answers position queries by interpolating along it. Edits of a path change the
 * control points or settings and then rebuild the polyline as a whole, so queries never see a
 * stale one. The second half manages the world's path table, where paths and names are parallel
 * vectors indexed by path number. A deleted path leaves an empty slot, which keeps the other
 * numbers stable.
 */
#include "runner/world/Path_Class.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

constexpr float kPathClassPi = 3.1415927f;
// Pieces whose control points lie within this squared distance are not subdivided further.
constexpr float kSubdivideDistanceSquared = 16;

// Speed is averaged like a coordinate, so it changes smoothly along a curve too.
PathPoint Midpoint(const PathPoint& p_a, const PathPoint& p_b) {
  return {(p_a.x + p_b.x) / 2, (p_a.y + p_b.y) / 2, (p_a.speed + p_b.speed) / 2};
}

float DistanceSquared(const PathPoint& p_a, const PathPoint& p_b) {
  const float dx = p_a.x - p_b.x, dy = p_a.y - p_b.y;
  return dx * dx + dy * dy;
}

detail::PathTableState& WorldPaths() {
  return World::State().paths;
}

// True for an emptied slot as well; PathGet tells whether a path is there.
bool InRange(int32_t p_index) {
  return p_index >= 0 && p_index < int32_t(WorldPaths().paths.size());
}

// Grows the capacity for one more slot: by half, or to the old count + 11 when that is too small.
void GrowForOneMore() {
  detail::PathTableState& table = WorldPaths();
  const int32_t count = int32_t(table.paths.size()) + 1;
  if (table.capacity >= count) return;
  // The capacity is a number kept beside the vector and reserves nothing. With 10 paths and
  // capacity 10 it becomes 15; from 0 the half adds nothing, so the next line makes it 11.
  table.capacity = table.capacity * 3 / 2;
  if (table.capacity < count) table.capacity = count - 1 + 11;
}

// Pushes to both vectors so that they stay the same length. The name comes from the new index, so
// slot 4 is "__newpath4". Capacity is left to the caller.
int32_t AppendSlot(std::unique_ptr<CPath> p_path) {
  detail::PathTableState& table = WorldPaths();
  const int32_t index = int32_t(table.paths.size());
  table.paths.push_back(std::move(p_path));
  table.names.push_back("__newpath" + std::to_string(index));
  return index;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CPath
// ---------------------------------------------------------------------------------------------

void CPath::Load(uint32_t p_kind, bool p_closed, uint32_t p_precision, std::vector<PathPoint> p_points) {
  m_kind = p_kind;
  m_closed = p_closed;
  m_precision = p_precision;
  m_points = std::move(p_points);
  Rebuild();
}

int32_t CPath::AddPoint(float p_x, float p_y, float p_speed) {
  const int32_t index = GetNumber();
  InsertPoint(index, p_x, p_y, p_speed);
  return index;
}

void CPath::InsertPoint(int32_t p_index, float p_x, float p_y, float p_speed) {
  // The index may equal the number of points, which appends; AddPoint relies on this.
  if (p_index < 0 || p_index > GetNumber()) return;
  m_points.insert(m_points.begin() + p_index, PathPoint{p_x, p_y, p_speed});
  Rebuild();
}

void CPath::ChangePoint(int32_t p_index, float p_x, float p_y, float p_speed) {
  if (p_index < 0 || p_index >= GetNumber()) return;
  m_points[size_t(p_index)] = {p_x, p_y, p_speed};
  Rebuild();
}

void CPath::DeletePoint(int32_t p_index) {
  if (p_index < 0 || p_index >= GetNumber()) return;
  m_points.erase(m_points.begin() + p_index);
  Rebuild();
}

// Kind, closed flag and precision survive. The derived data is emptied directly, as no points are
// left to build from.
void CPath::Clear() {
  m_points.clear();
  m_computed.clear();
  m_length = 0;
}

void CPath::Append(const CPath* p_other) {
  if (!p_other || p_other->m_points.empty()) return;
  // Inserting a vector's own range into itself is not allowed, hence the copy. Only points are
  // taken over; this path keeps its own kind, closed flag and precision.
  const std::vector<PathPoint> other = p_other->m_points;  // p_other may be this path
  m_points.insert(m_points.end(), other.begin(), other.end());
  Rebuild();
}

void CPath::Assign(const CPath& p_other) {
  if (&p_other == this) return;
  m_kind = p_other.m_kind;
  m_closed = p_other.m_closed;
  m_precision = p_other.m_precision;
  m_points = p_other.m_points;
  Rebuild();
}

void CPath::SetClosed(bool p_closed) {
  m_closed = p_closed;
  Rebuild();
}

void CPath::SetKind(uint32_t p_kind) {
  // Any value other than Smooth becomes Straight.
  m_kind = p_kind == uint32_t(PathKind::Smooth) ? p_kind : uint32_t(PathKind::Straight);
  Rebuild();
}

void CPath::SetPrecision(int32_t p_precision) {
  // Clamped while still signed: -1 becomes 0, whereas converting first would turn it into a huge
  // unsigned number.
  m_precision = uint32_t(std::clamp(p_precision, 0, int32_t(kMaxPrecision)));
  Rebuild();
}

PathPoint CPath::GetPoint(int32_t p_index) const {
  if (p_index < 0 || p_index >= GetNumber()) return {0, 0, 1};
  return m_points[size_t(p_index)];
}

// Maps 0..1 to distance along the polyline, not to point numbers. For a straight path (0,0),
// (100,0), (100,100) the distances are 0, 100, 200; t = 0.75 gives 150, which is halfway along the
// second piece, so (100,50).
PathPoint CPath::GetPosition(float p_t) const {
  if (m_computed.empty()) return {0, 0, 100};
  const PathComputedPoint& first = m_computed.front();
  // A path whose points all coincide has no length to divide by, so its first point stands for
  // every t.
  if (m_computed.size() == 1 || m_length == 0) return {first.x, first.y, first.speed};
  const float t = std::clamp(p_t, 0.0f, 1.0f);
  if (t == 0) return {first.x, first.y, first.speed};
  const PathComputedPoint& last = m_computed.back();
  if (t == 1) return {last.x, last.y, last.speed};
  const float along = m_length * t;
  // Stops at the last piece at the latest, so piece + 1 is a valid index. A distance exactly on a
  // shared point goes to the later piece, which also steps over pieces of zero length.
  size_t piece = 0;
  while (piece + 2 < m_computed.size() && !(along < m_computed[piece + 1].distance)) ++piece;
  const PathComputedPoint& a = m_computed[piece];
  const PathComputedPoint& b = m_computed[piece + 1];
  const float span = b.distance - a.distance;
  if (span == 0) return {a.x, a.y, a.speed};
  const float f = (along - a.distance) / span;
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.speed + (b.speed - a.speed) * f};
}

// The centre of the bounding box, not the mean of the points: x values 0, 10 and 50 give 25. Flip,
// Mirror, Rotate and Scale all turn on this point.
PathPoint CPath::GetCenter() const {
  if (m_points.empty()) return {0, 0, 0};
  // Start values beyond the expected coordinates, so that the first point replaces them;
  // coordinates are taken to lie within them.
  float min_x = 100000000, min_y = 100000000, max_x = -100000000, max_y = -100000000;
  for (const PathPoint& point : m_points) {
    min_x = std::min(min_x, point.x);
    max_x = std::max(max_x, point.x);
    min_y = std::min(min_y, point.y);
    max_y = std::max(max_y, point.y);
  }
  return {(max_x + min_x) / 2, (max_y + min_y) / 2, 0};
}

void CPath::Shift(float p_dx, float p_dy) {
  for (PathPoint& point : m_points) {
    point.x += p_dx;
    point.y += p_dy;
  }
  Rebuild();
}

void CPath::Flip() {
  const PathPoint centre = GetCenter();
  // Reflects about the centre line: with the centre at 25, a y of 10 becomes 40. Doing it twice
  // restores the path.
  for (PathPoint& point : m_points) point.y = 2 * centre.y - point.y;
  Rebuild();
}

void CPath::Mirror() {
  const PathPoint centre = GetCenter();
  for (PathPoint& point : m_points) point.x = 2 * centre.x - point.x;
  Rebuild();
}

void CPath::Reverse() {
  if (m_points.size() < 2) return;
  std::reverse(m_points.begin(), m_points.end());
  Rebuild();
}

// Positive angles turn counterclockwise where y points down: at 90 degrees a point 10 to the right
// of the centre ends 10 above it. The bounding box can change its centre in a turn, so two turns
// of 45 degrees need not equal one of 90.
void CPath::Rotate(float p_degrees) {
  const PathPoint centre = GetCenter();
  const float radians = p_degrees * kPathClassPi / 180;
  const float c = std::cos(radians), s = std::sin(radians);
  for (PathPoint& point : m_points) {
    // Both offsets are taken before either coordinate is overwritten, since each result needs
    // both.
    const float x = point.x - centre.x, y = point.y - centre.y;
    point.x = c * x + s * y + centre.x;
    point.y = c * y - s * x + centre.y;
  }
  Rebuild();
}

void CPath::Scale(float p_sx, float p_sy) {
  const PathPoint centre = GetCenter();
  for (PathPoint& point : m_points) {
    // A factor of 1 leaves the axis alone, 0 collapses it onto the centre and a negative one also
    // mirrors it.
    point.x = (point.x - centre.x) * p_sx + centre.x;
    point.y = (point.y - centre.y) * p_sy + centre.y;
  }
  Rebuild();
}

void CPath::AddComputed(const PathPoint& p_point) {
  // The distance is a placeholder that Rebuild fills in once all points are there.
  m_computed.push_back({p_point.x, p_point.y, p_point.speed, 0});
}

// Must run after any change to points, kind, closed flag or precision, because GetPosition reads
// only the results.
void CPath::Rebuild() {
  m_computed.clear();
  if (m_kind == uint32_t(PathKind::Smooth)) {
    BuildCurve();
  } else {
    for (const PathPoint& point : m_points) AddComputed(point);
    // Repeating the first point makes the closing edge part of the length: a square of side 10
    // measures 40 closed and 30 open.
    if (m_closed && !m_points.empty()) AddComputed(m_points.front());
  }
  // The first distance stays 0 and each later one adds the straight step before it, so distances
  // never decrease.
  for (size_t i = 1; i < m_computed.size(); ++i) {
    const float dx = m_computed[i].x - m_computed[i - 1].x, dy = m_computed[i].y - m_computed[i - 1].y;
    m_computed[i].distance = m_computed[i - 1].distance + std::sqrt(dx * dx + dy * dy);
  }
  m_length = m_computed.empty() ? 0 : m_computed.back().distance;
}

void CPath::BuildCurve() {
  const size_t n = m_points.size();
  if (n == 0) return;
  // The index wraps, so the last piece of a closed path with 4 points uses points 3, 0 and 1.
  auto at = [&](size_t p_index) -> const PathPoint& { return m_points[p_index % n]; };
  if (!m_closed) AddComputed(m_points.front());
  // Each piece runs from one edge midpoint to the next and bends towards the control point between
  // them. Four points give 4 pieces when closed and 2 when open; an open path of two points is
  // just the line between its ends.
  const size_t pieces = m_closed ? n : (n >= 3 ? n - 2 : 0);
  for (size_t i = 0; i < pieces; ++i)
    SubdividePiece(m_precision, Midpoint(at(i), at(i + 1)), at(i + 1), Midpoint(at(i + 1), at(i + 2)));
  if (!m_closed) {
    AddComputed(m_points.back());
  } else if (!m_computed.empty()) {
    // A closed curve of precision 0 has no computed points to close with: it stays empty.
    const PathComputedPoint first = m_computed.front();
    m_computed.push_back(first);
  }
}

void CPath::SubdividePiece(uint32_t p_depth, const PathPoint& p_a, const PathPoint& p_b,
                           const PathPoint& p_c) {
  if (p_depth == 0) return;
  // The point halfway along the quadratic curve from a to c with control point b. For (0,0),
  // (10,10), (20,0) it is (10,5).
  const PathPoint middle{(p_a.x + 2 * p_b.x + p_c.x) / 4, (p_a.y + 2 * p_b.y + p_c.y) / 4,
                         (p_a.speed + 2 * p_b.speed + p_c.speed) / 4};
  // First half, middle, second half: this order emits the points in sequence along the curve,
  // which the distances in Rebuild depend on. The ends a and c are not emitted here. Depth d adds
  // at most 2^d - 1 points, so 7 for depth 3.
  if (DistanceSquared(p_b, p_a) > kSubdivideDistanceSquared)
    SubdividePiece(p_depth - 1, p_a, Midpoint(p_a, p_b), middle);
  AddComputed(middle);
  if (DistanceSquared(p_b, p_c) > kSubdivideDistanceSquared)
    SubdividePiece(p_depth - 1, middle, Midpoint(p_b, p_c), p_c);
}

// ---------------------------------------------------------------------------------------------
// The path table
// ---------------------------------------------------------------------------------------------

bool PathChunkLoad(platform::ByteReader p_payload, platform::ByteReader p_file) {
  // Five 32-bit fields: name offset, kind, closed flag, precision and number of points. Each point
  // is then three floats: x, y and speed.
  constexpr size_t kRecordHeader = 20;
  constexpr size_t kPointSize = 12;
  const uint32_t count = p_payload.U32At(0);
  // The 64-bit product cannot wrap for a huge count. Three entries need a payload of at least 16
  // bytes: the count and three offsets.
  if (p_payload.Failed() || uint64_t(count) * 4 > p_payload.Size() - 4) return false;
  // Everything is read into a separate table, so a malformed chunk leaves the current paths as
  // they were.
  detail::PathTableState staged;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = p_payload.U32At(4 + size_t(i) * 4);
    // An offset of zero marks an unused number. It still takes a slot, or the paths after it would
    // shift down.
    if (offset == 0) {
      staged.paths.push_back(nullptr);
      staged.names.push_back(std::nullopt);
      continue;
    }
    const std::string_view name = p_file.TextAt(p_file.U32At(offset));
    const uint32_t points = p_file.U32At(size_t(offset) + 16);
    // The points must lie in the file before anything is made for them.
    platform::ByteReader data = p_file.SubView(size_t(offset) + kRecordHeader, size_t(points) * kPointSize);
    if (p_file.Failed()) return false;
    std::vector<PathPoint> control(points);
    for (uint32_t p = 0; p < points; ++p)
      control[p] = {data.F32At(p * kPointSize), data.F32At(p * kPointSize + 4),
                    data.F32At(p * kPointSize + 8)};
    auto path = std::make_unique<CPath>();
    path->Load(p_file.U32At(size_t(offset) + 4), p_file.U32At(size_t(offset) + 8) != 0,
               p_file.U32At(size_t(offset) + 12), std::move(control));
    staged.paths.push_back(std::move(path));
    staged.names.emplace_back(std::string(name));
  }
  if (p_payload.Failed() || p_file.Failed()) return false;
  staged.capacity = int32_t(staged.paths.size());
  WorldPaths() = std::move(staged);
  return true;
}

int32_t PathAdd() {
  // Must come before the append, since it works from the number of slots so far.
  GrowForOneMore();
  return AppendSlot(std::make_unique<CPath>());
}

int32_t PathDuplicate(int32_t p_index) {
  const CPath* source = PathGet(p_index);
  if (!source) return -1;
  auto copy = std::make_unique<CPath>();
  copy->Assign(*source);
  const int32_t index = AppendSlot(std::move(copy));
  // Sets the capacity to the exact number of slots, even when it was larger: 10 paths with
  // capacity 15 end at 11.
  WorldPaths().capacity = index + 1;
  return index;
}

bool PathAssign(int32_t p_target, int32_t p_source) {
  const CPath* source = PathGet(p_source);
  if (!source || !InRange(p_target)) return false;
  // Reached only when the path exists; a missing source or a target out of range returns false
  // without a report.
  if (p_target == p_source) {
    script::ReportRuntimeError("ERROR: Can not assign a path to itself!");
    return false;
  }
  std::unique_ptr<CPath>& target = WorldPaths().paths[size_t(p_target)];
  // An emptied slot is filled again but gets no name, so PathGetName still gives "<undefined>" and
  // PathFindByName passes over it.
  if (!target) target = std::make_unique<CPath>();
  target->Assign(*source);
  return true;
}

// The slot itself remains, and PathAdd appends rather than filling it.
bool PathDelete(int32_t p_index) {
  if (!PathGet(p_index)) return false;
  WorldPaths().paths[size_t(p_index)].reset();
  WorldPaths().names[size_t(p_index)].reset();
  return true;
}

// The path is held by pointer, so the result survives growth of the table, but not deletion of the
// path or replacement of the table.
CPath* PathGet(int32_t p_index) {
  return InRange(p_index) ? WorldPaths().paths[size_t(p_index)].get() : nullptr;
}

bool PathExists(int32_t p_index) {
  return PathGet(p_index) != nullptr;
}

// The text belongs to the table; use it before paths are added, deleted or loaded, as these can
// move or free it.
const char* PathGetName(int32_t p_index) {
  if (!PathGet(p_index) || !WorldPaths().names[size_t(p_index)]) return "<undefined>";
  return WorldPaths().names[size_t(p_index)]->c_str();
}

// Includes emptied slots, which makes it the bound for loops over indices; PathCountExisting
// leaves them out.
int32_t PathCount() {
  return int32_t(WorldPaths().paths.size());
}

int32_t PathCountExisting() {
  return int32_t(std::count_if(WorldPaths().paths.begin(), WorldPaths().paths.end(),
                               [](const auto& p_path) { return bool(p_path); }));
}

int32_t PathCapacity() {
  return WorldPaths().capacity;
}

// Compares case-sensitively and returns the lowest index when names repeat. p_name must not be
// null.
int32_t PathFindByName(const char* p_name) {
  const detail::PathTableState& table = WorldPaths();
  for (size_t i = 0; i < table.paths.size(); ++i)
    if (table.paths[i] && table.names[i] && *table.names[i] == p_name) return int32_t(i);
  return -1;
}

// Adds to what r_ids already holds; it is not emptied first.
void PathCollectIds(std::vector<int32_t>& r_ids) {
  for (int32_t i = 0; i < PathCount(); ++i)
    if (PathExists(i)) r_ids.push_back(i);
}

void PathFreeAll() {
  // Replacing the table destroys the paths, and numbering starts again at 0.
  WorldPaths() = detail::PathTableState{};
}

}  // namespace world
