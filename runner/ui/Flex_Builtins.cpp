// The flexpanel_* built-ins: creating and deleting nodes, their trees, names and data, layout and
// its results (this file), and the style getters and setters (Flex_Style_Builtins.cpp).
#include <json-c/json.h>

#include <cmath>

#include "runner/data/Data.h"
#include "runner/script/Script_Host.h"
#include "runner/ui/Flex_Builtins_Shared.h"
#include "runner/ui/Ui_Layer.h"
#include "runner/ui/Ui_Owner.h"
#include "runner/world/World.h"

namespace ui {

using script::RValue;
using script::VVObjectBase;

// Checks the argument against the registry's count and live entries first, then looks the id up.
// The lookup has its own null test, because it is a separate step that can still fail. Code after
// the error report goes on running here, so callers test the result for null before they touch the
// node.
FlexNodeInfo* NodeArgument(const RValue* p_args, int32_t p_index) {
  const FlexNodeRegistry& nodes = UiSystem::State().nodes;
  const int32_t id = script::ArgumentToRefIndexInRange(p_args, p_index, kRefTagFlexPanel, nodes.Count(),
                                                       nodes.LiveEntries(), false, false);
  FlexNodeInfo* info = nodes.Find(id);
  if (info == nullptr) script::ReportRuntimeError("invalid flexpanel node at argument %d", p_index);
  return info;
}

namespace {

// json-c's tree released on every exit.
struct JsonTree {
  // Null until a parse succeeds. The parse hands over one reference, and the destructor gives it
  // back with json_object_put.
  json_object* root = nullptr;
  ~JsonTree() {
    if (root) json_object_put(root);
  }
};

// A script value released on every exit.
struct HeldValue {
  RValue value;
  // Starts as undefined so that the destructor has a valid value to free even when nothing was
  // written to it.
  HeldValue() { script::RValueInitUndefined(&value); }
  ~HeldValue() { script::RValueFree(&value); }
  // Copying is barred because two holders of one value would both free it.
  HeldValue(const HeldValue&) = delete;
  HeldValue& operator=(const HeldValue&) = delete;
};

// The node exists and its handle is in the result before any argument is read. A call without an
// argument, or with undefined, therefore returns a bare node, and a later parse or key error is
// raised with the node already made.
void CreateNode(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  FlexNodeInfo* info = FlexNodeCreate(nullptr);
  SetNodeHandle(&r_result, info);
  if (p_argc < 1 || script::IsUndefined(p_args[0])) return;
  bool known = true;
  if (script::IsKind(p_args[0], script::ValueKind::Object)) {
    known = FlexNodeApplyStruct(info, p_args[0]);
  } else {
    // Whatever is not an object is read as JSON text, then converted to a script value so that
    // both forms go through FlexNodeApplyStruct.
    const char* text = script::ArgumentToString(p_args, 0);
    json_tokener_error error = json_tokener_success;
    JsonTree tree;
    tree.root = json_tokener_parse_verbose(text, &error);
    // The error code decides, not the pointer: the JSON text null parses with success and still
    // gives a null root.
    if (error != json_tokener_success) {
      script::ReportRuntimeError("json parsing error - %s", json_tokener_error_desc(error));
      return;
    }
    HeldValue value;
    data::RValueFromJson(&value.value, "", tree.root);
    known = FlexNodeApplyStruct(info, value.value);
  }
  // Both forms end in this one check. The message goes through %s so that a percent sign inside it
  // is not read as a format.
  if (!known) script::ReportRuntimeError("%s", LastFlexStyleKeyMessage().c_str());
}

// Looks the id up directly instead of through NodeArgument, so that a node already gone gets its
// own message. A call without arguments does nothing.
void DeleteNode(RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  if (p_argc < 1) return;
  const auto id = int32_t(script::ArgumentToRef(p_args, 0, kRefTagFlexPanel, true));
  FlexNodeInfo* info = FlexNodeById(id);
  if (info == nullptr) {
    script::ReportRuntimeError("Flexpanel node has already been deleted");
    return;
  }
  // Only a node that has a container can be the root of a UI layer; a node without one skips this
  // test and may be deleted.
  if (info->container && info->container->IsRoot()) {
    script::ReportRuntimeError("The root node of a UI layer cannot be deleted");
    return;
  }
  // The second argument is optional and counts as false when it is absent.
  FlexNodeDestroy(info, p_argc >= 2 && script::ArgumentToBool(p_args, 1));
}

// A child with a UI container joins the UI layer of its new parent: its elements go after the
// orders already there and onto the layer's room layer, and the layer is laid out at once.
void JoinUILayer(FlexNodeInfo* p_parent, FlexNodeInfo* p_child) {
  // Must run before the child's container is used below. The parent's container is the caller's
  // duty: InsertChild calls this only when both nodes have one.
  FlexSubtreeEnsureContainers(p_child);
  p_parent->container->UpdateMeasureFunctions();
  int32_t top = 0;
  // Climbs from the parent towards the root and stops at the first container that reports an order
  // other than 0. Ancestors without a container are stepped over, and top stays 0 when none
  // reports one.
  for (FlexNodeInfo* info = p_parent; info != nullptr && top == 0; info = InfoOf(info->node.Owner()))
    if (info->container) top = info->container->MaxElementOrder();
  const int32_t highest =
      std::max(FlexSubtreeMaxElementOrder(p_child, 0), p_child->container->MaxElementOrder());
  p_child->container->ShiftElementOrder(top - highest - 1);
  UILayer* layer = UILayerOfNode(p_child);
  if (layer == nullptr) return;  // a tree of no UI layer: the insertion alone
  // The elements are attached before the layout runs, so the layout already finds them on the room
  // layer.
  p_child->container->AttachElements(layer->RoomLayer(), true);
  LayoutUILayerNow(layer);
}

// All checks come before the first change, so a refused insertion leaves both trees as they were.
void InsertChild(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* parent = NodeArgument(p_args, 0);
  FlexNodeInfo* child = NodeArgument(p_args, 1);
  if (parent == nullptr || child == nullptr) return;
  const int32_t index = script::ArgumentToInt32(p_args, 2);
  // A node has one owner at a time; a script must remove it from the old parent before inserting
  // it elsewhere.
  if (child->node.Owner() != nullptr) {
    script::ReportRuntimeError("cannot insert child that is already added to another flexpanel node");
    return;
  }
  const auto count = int32_t(parent->node.ChildCount());
  // An index equal to the count is valid and appends: with 3 children, 0 to 3 are accepted and 4
  // is refused.
  if (index < 0 || index > count) {
    script::ReportRuntimeError("cannot insert child at index %d, only %d children in this node", index,
                               count);
    return;
  }
  // A node may not become its own descendant.
  for (FlexNodeInfo* info = parent; info != nullptr; info = InfoOf(info->node.Owner()))
    if (info == child) {
      script::ReportRuntimeError("cannot insert a flexpanel node into its own subtree");
      return;
    }
  // LayoutNode asks a measure function only for nodes without children. From here on the parent is
  // sized by its children, so its own function is dropped first.
  parent->node.SetMeasureFunction(nullptr);
  parent->node.InsertChild(&child->node, size_t(index));
  if (parent->container && child->container) JoinUILayer(parent, child);
}

void RemoveChild(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* parent = NodeArgument(p_args, 0);
  FlexNodeInfo* child = NodeArgument(p_args, 1);
  if (parent == nullptr || child == nullptr) return;
  // Compares the child's owner pointer, so a grandchild is refused just like a node of another
  // tree.
  if (child->node.Owner() != &parent->node) {
    script::ReportRuntimeError(
        "flexpanel_node_remove_child() called with child which is not a direct child of root");
    return;
  }
  parent->node.RemoveChild(&child->node);
}

void RemoveAllChildren(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  if (FlexNodeInfo* info = NodeArgument(p_args, 0)) info->node.RemoveAllChildren();
}

void GetNumChildren(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  if (FlexNodeInfo* info = NodeArgument(p_args, 0))
    script::RValueSetReal(&r_result, double(info->node.ChildCount()));
}

// A child by name (the node itself first, then its subtree) or, with p_by_hash, by name hash;
// with a number that is no name, the direct child at that index.
void FindChild(RValue& r_result, RValue* p_args, bool p_by_hash) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  if (info == nullptr) return;
  FlexNodeInfo* found = nullptr;
  // A string is searched as a name in both forms, so flexpanel_node_get_child_hash given a string
  // does not treat it as a hash.
  if (script::IsKind(p_args[1], script::ValueKind::String)) {
    found = FlexNodeFind(info, script::ArgumentToString(p_args, 1), 0);
  } else if (p_by_hash) {
    found = FlexNodeFind(info, nullptr, script::ArgumentToInt32(p_args, 1));
  } else {
    const int32_t index = script::ArgumentToInt32(p_args, 1);
    // A negative index finds nothing. Without the test, the cast to size_t would turn -1 into a
    // huge index.
    if (index >= 0) found = InfoOf(info->node.ChildAt(size_t(index)));
  }
  // When nothing matches, the result keeps the value it had on entry and no error is raised.
  if (found) SetNodeHandle(&r_result, found);
}

void GetChild(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FindChild(r_result, p_args, false);
}

void GetChildHash(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FindChild(r_result, p_args, true);
}

void GetStruct(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  if (FlexNodeInfo* info = NodeArgument(p_args, 0)) FlexNodeToStruct(info, &r_result);
}

void GetParent(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  // A node without an owner leaves the result untouched instead of raising an error.
  if (FlexNodeInfo* parent = info ? InfoOf(info->node.Owner()) : nullptr) SetNodeHandle(&r_result, parent);
}

void GetName(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  if (info && info->name) script::RValueSetStringCopy(&r_result, info->name->c_str());
}

void SetName(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  if (FlexNodeInfo* info = NodeArgument(p_args, 0))
    FlexNodeSetName(info, script::ArgumentToString(p_args, 1));
}

void GetData(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  if (info == nullptr) return;
  // The struct is made on the first read and stored on the node, so later reads return the same
  // struct and keep what a script wrote into it.
  if (info->data == nullptr) {
    HeldValue data;
    script::CreateStructValue(&data.value);
    FlexNodeSetData(info, data.value.pObj);
  }
  // Read from the node, not from the temporary, which has been released at the end of the block
  // above.
  script::RValueSetObject(&r_result, info->data);
}

void SetData(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  const RValue& data = p_args[1];
  // The null test stands before the reads of m_kind. Instances, script references and values that
  // are no object are ignored without an error, and the node keeps its present data.
  if (info && script::IsKind(data, script::ValueKind::Object) && data.pObj &&
      data.pObj->m_kind != script::ObjectKind::Instance && data.pObj->m_kind != script::ObjectKind::ScriptRef)
    FlexNodeSetData(info, data.pObj);
}

// Undefined means that no space is given in that axis, which differs from 0, a real size of
// nothing.
float SizeArgument(const RValue* p_args, int32_t p_index) {
  return script::IsUndefined(p_args[p_index]) ? flex::kUndefined : script::ArgumentToFloat(p_args, p_index);
}

void CalculateLayout(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  if (info == nullptr) return;
  // The direction is passed on as a plain number; Node::CalculateLayout takes everything except
  // RTL as LTR.
  info->node.CalculateLayout(SizeArgument(p_args, 1), SizeArgument(p_args, 2),
                             flex::Direction(script::ArgumentToInt32(p_args, 3)));
}

void LayoutGetPosition(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  if (info == nullptr) return;
  // An undefined width marks a node without a layout, so its layer is laid out before any number
  // is read.
  if (!flex::IsDefined(info->node.Layout().width)) LayoutUILayerNow(UILayerOfNode(info));
  // A missing or undefined second argument asks for the position relative to the owner.
  const bool relative = p_argc < 2 || script::IsUndefined(p_args[1]) || script::ArgumentToBool(p_args, 1);
  float sum_left = 0;
  float sum_top = 0;
  if (!relative)
    for (flex::Node* node = info->node.Owner(); node != nullptr; node = node->Owner()) {
      sum_left += node->Layout().left;
      sum_top += node->Layout().top;
    }
  const flex::LayoutResults& layout = info->node.Layout();
  // The right and bottom offsets are the distances from the owner's right and bottom sides.
  const flex::Node* owner = info->node.Owner();
  // With an owner 200 wide and a node at left 20 that is 50 wide, this gives 130. A node without
  // an owner gets 0.
  const float right = owner ? owner->Layout().width - layout.left - layout.width : 0;
  const float bottom = owner ? owner->Layout().height - layout.top - layout.height : 0;
  script::RValueFree(&r_result);
  script::CreateStructValue(&r_result);
  VVObjectBase* result = r_result.pObj;
  result->SetMemberReal("left", layout.left + sum_left);
  result->SetMemberReal("top", layout.top + sum_top);
  result->SetMemberReal("width", layout.width);
  result->SetMemberReal("height", layout.height);
  result->SetMemberReal("bottom", bottom + sum_top);
  result->SetMemberReal("right", right + sum_left);
  result->SetMemberBool("hadOverflow", layout.had_overflow);
  result->SetMemberReal("direction", double(int32_t(layout.direction)));
  // One index serves the names and the layout's arrays, so both name tables must keep the order
  // left, top, right, bottom in which ResolveFrame fills the sides.
  constexpr const char* kPadding[] = {"paddingLeft", "paddingTop", "paddingRight", "paddingBottom"};
  constexpr const char* kMargin[] = {"marginLeft", "marginTop", "marginRight", "marginBottom"};
  constexpr size_t kWriteOrder[] = {0, 2, 1, 3};  // left, right, top, bottom
  for (size_t side : kWriteOrder) result->SetMemberReal(kPadding[side], layout.padding[side]);
  for (size_t side : kWriteOrder) result->SetMemberReal(kMargin[side], layout.margin[side]);
}

// Functions with a fixed count read their arguments without looking at p_argc, so the count must
// cover the highest index read: InsertChild reads index 2 and is registered with 3.
constexpr FlexBuiltinRow kTreeBuiltins[] = {
    {"flexpanel_create_node", -1, CreateNode},
    {"flexpanel_delete_node", -1, DeleteNode},
    {"flexpanel_node_insert_child", 3, InsertChild},
    {"flexpanel_node_remove_child", 2, RemoveChild},
    {"flexpanel_node_remove_all_children", 1, RemoveAllChildren},
    {"flexpanel_node_get_num_children", 1, GetNumChildren},
    {"flexpanel_node_get_child", 2, GetChild},
    {"flexpanel_node_get_child_hash", 2, GetChildHash},
    {"flexpanel_node_get_struct", 1, GetStruct},
    {"flexpanel_node_get_parent", 1, GetParent},
    {"flexpanel_node_get_name", 1, GetName},
    {"flexpanel_node_set_name", 2, SetName},
    {"flexpanel_node_get_data", 1, GetData},
    {"flexpanel_node_set_data", 2, SetData},
    {"flexpanel_calculate_layout", 4, CalculateLayout},
    {"flexpanel_node_layout_get_position", -1, LayoutGetPosition},
};

}  // namespace

void RegisterFlexpanelBuiltins() {
  for (const FlexBuiltinRow& row : kTreeBuiltins)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
  for (const FlexBuiltinRow& row : FlexStyleBuiltins())
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace ui
