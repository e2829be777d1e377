// The layout node's tree operations, style changes and dirty marks (Flex_Node.h).
#include "runner/ui/Flex_Node.h"

#include <algorithm>
#include <cstring>

namespace ui::flex {

namespace {

static_assert(sizeof(Style) % 4 == 0 && std::is_trivially_copyable_v<Style>,
              "styles compare by their bytes: no padding, no owned members");

}  // namespace

Node::~Node() {
  if (m_owner) m_owner->RemoveChild(this);
  for (Node* child : m_children) child->m_owner = nullptr;
}

void Node::SetStyle(const Style& p_style) {
  if (std::memcmp(&m_style, &p_style, sizeof(Style)) == 0) return;
  m_style = p_style;
  m_sides.valid = false;  // the resolved sides depend on the style alone besides their key
  auto percent = [](const Length& p_length) { return p_length.unit == Unit::Percent; };
  const Length* sizes[] = {&m_style.width,     &m_style.height,     &m_style.min_width, &m_style.min_height,
                           &m_style.max_width, &m_style.max_height, &m_style.flex_basis};
  m_has_percentages =
      std::any_of(std::begin(sizes), std::end(sizes), [&](const Length* p) { return percent(*p); });
  for (const EdgeLengths* edges : {&m_style.margin, &m_style.padding, &m_style.position})
    m_has_percentages = m_has_percentages || std::any_of(edges->begin(), edges->end(), percent);
  m_has_offsets = std::any_of(m_style.position.begin(), m_style.position.end(),
                              [](const Length& p_length) { return p_length.IsLength(); });
  MarkDirty();
}

void Node::InsertChild(Node* p_child, size_t p_index) {
  if (p_child == nullptr || p_child->m_owner != nullptr) return;
  p_index = std::min(p_index, m_children.size());
  m_children.insert(m_children.begin() + std::ptrdiff_t(p_index), p_child);
  p_child->m_owner = this;
  MarkDirty();
}

void Node::RemoveChild(Node* p_child) {
  auto found = std::find(m_children.begin(), m_children.end(), p_child);
  if (found == m_children.end()) return;
  m_children.erase(found);
  p_child->m_owner = nullptr;
  MarkDirty();
}

void Node::RemoveAllChildren() {
  if (m_children.empty()) return;
  for (Node* child : m_children) child->m_owner = nullptr;
  m_children.clear();
  MarkDirty();
}

void Node::SetMeasureFunction(MeasureFunction p_measure) {
  if (m_measure == p_measure) return;
  m_measure = p_measure;
  MarkDirty();
}

void Node::MarkDirty() {
  // Owners of a dirty node are dirty already (the header's invariant), so the walk stops there.
  for (Node* node = this; node != nullptr && !node->m_dirty; node = node->m_owner) node->m_dirty = true;
}

}  // namespace ui::flex
