// The wallpaper configuration: wallpaper_set_config and wallpaper_set_subscriptions, the read-only
// variables wallpaper_config and wallpaper_subscription_data, the link's messages applied to them,
// and the texts the link sends.
#include <string>

#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/net/Local_Link.h"
#include "runner/net/Net_State.h"
#include "runner/script/Script.h"

namespace net {

namespace {

using script::RValue;
using script::ScopedRValue;
using script::ValueKind;
using script::VVObjectBase;

// The signature the script engine calls a builtin with. The two object parameters are unnamed
// because the bodies here do not use them; results and argument counts may go unused too.
#define WALLPAPER_BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& r_result, VVObjectBase*, VVObjectBase*, [[maybe_unused]] int p_argc, \
            RValue* p_args)

// Goes through Net(), so code that can run while there is no NetSystem checks NetSystem::Exists()
// first, as the variable getters and LocalLinkProcess do.
LinkState& Link() {
  return Net().link;
}

// The struct a value holds (an instance is none), or null.
VVObjectBase* StructOf(const RValue& p_value) {
  // The kind is tested before pObj is read, since the pointer has a meaning for object values
  // alone.
  if (!script::IsKind(p_value, ValueKind::Object) || !p_value.pObj) return nullptr;
  return p_value.pObj->m_kind == script::ObjectKind::Instance ? nullptr : p_value.pObj;
}

// Returns an empty text when the value cannot be written as JSON. SendText drops empty texts, so
// such a failure sends nothing.
std::string JsonText(const RValue& p_value) {
  ScopedRValue text;
  if (!data::WriteJsonText(p_value, false, text.Get()) || !script::IsKind(text.Value(), ValueKind::String))
    return {};
  return text.Value().pString->Text();
}

// A new struct {"type": p_type, "value": p_value}.
VVObjectBase* NewHolder(const char* p_type, const RValue& p_value) {
  ScopedRValue holder;
  script::CreateStructValue(holder.Get());
  VVObjectBase* object = holder.Value().pObj;
  (void)object->SetMemberString("type", p_type);
  (void)object->SetMemberRValue("value", &p_value);
  return object;
}

// Keeps p_holder alive in r_slot in place of the one before.
void Replace(VVObjectBase*& r_slot, VVObjectBase* p_holder) {
  // The slot is a plain pointer; membership in the object container is what keeps the struct
  // alive. The old holder therefore has to leave the container when it is replaced, or it would
  // stay there with nothing pointing to it. A null p_holder just empties the slot.
  if (r_slot) script::RemoveFromObjectContainer(r_slot);
  r_slot = p_holder;
  if (r_slot) script::AddToObjectContainer(r_slot);
}

// Builds the same shape as NewHolder but keeps the JSON text alone. The link can send that text
// again on every connection, whatever the script does to the original value later.
std::string HolderText(const char* p_type, const RValue& p_value) {
  ScopedRValue holder;
  script::CreateStructValue(holder.Get());
  (void)holder.Value().pObj->SetMemberString("type", p_type);
  (void)holder.Value().pObj->SetMemberRValue("value", &p_value);
  return JsonText(holder.Value());
}

// The kinds a setting may have: numbers, booleans and strings. Arrays and structs are refused,
// since nesting is expressed by sections.
bool IsSettingValue(const RValue& p_value) {
  for (ValueKind kind :
       {ValueKind::Real, ValueKind::Bool, ValueKind::String, ValueKind::Int32, ValueKind::Int64})
    if (script::IsKind(p_value, kind)) return true;
  return false;
}

// Fills p_struct from a definition array: sections become nested structs, settings their value.
bool BuildWallpaperConfig(VVObjectBase* p_struct, const RValue& p_definition) {
  // An entry {type: "section", name: "a", children: [{name: "b", value: 3}]} gives {a: {b: 3}}.
  // The first bad entry stops the whole build with false and leaves p_struct partly filled, so the
  // caller must discard it. An entry that is neither a section with children nor a named value is
  // skipped without an error.
  for (int32_t i = 0; i < script::ArrayLength(p_definition); ++i) {
    const RValue& member = p_definition.pArray->m_elements[i];
    VVObjectBase* entry = StructOf(member);
    if (!entry) {
      script::ReportRuntimeError(
          "Error in LiveWallpaper config definition. Array members should be objects.");
      return false;
    }
    const RValue* type = entry->FindVariableByName("type");
    const RValue* name = entry->FindVariableByName("name");
    const RValue* value = entry->FindVariableByName("value");
    const RValue* children = entry->FindVariableByName("children");
    const bool named = name && script::IsKind(*name, ValueKind::String);
    // A section without children is not taken here; if it has a name and a value, it is handled as
    // a setting below.
    if (type && script::IsKind(*type, ValueKind::String) && std::string(type->pString->Text()) == "section" &&
        children) {
      if (!script::IsKind(*children, ValueKind::Array)) {
        script::ReportRuntimeError(
            "Error in LiveWallpaper config definition. Expected array in children property in section.");
        return false;
      }
      ScopedRValue section;
      script::CreateStructValue(section.Get());
      // The children are built even when the section has no name, so their errors are still
      // reported, but the result is then attached to nothing.
      if (!BuildWallpaperConfig(section.Value().pObj, *children)) return false;
      if (named) (void)p_struct->SetMemberRValue(name->pString->Text(), &section.Value());
    } else if (named && value) {
      if (!IsSettingValue(*value)) {
        script::ReportRuntimeError(
            "Error in LiveWallpaper config definition. Unsupported value of property '%s' of kind '%i'.",
            name->pString->Text(), int(script::KindOf(*value)));
        return false;
      }
      (void)p_struct->SetMemberRValue(name->pString->Text(), value);
    }
  }
  return true;
}

// Makes p_value the holder's "value" (parsing it first when it is a text) and raises p_event.
void Apply(VVObjectBase* p_holder, const RValue& p_value, int32_t p_event) {
  // There is no holder until the script has set a configuration or subscriptions, and updates that
  // come before that are dropped.
  if (!p_holder) return;
  // Declared outside the branch because value may point into it until the end of the function.
  ScopedRValue parsed;
  const RValue* value = &p_value;
  if (script::IsKind(p_value, ValueKind::String)) {
    if (!data::JsonParseToRValue(parsed.Get(), p_value.pString->Text()))
      return script::ReportRuntimeError("JSON parse error of LiveWallpaper config update.");
    value = parsed.Get();
  }
  if (!StructOf(*value))
    return script::ReportRuntimeError("Error in LiveWallpaper config update. Expected object as argument.");
  // Every check comes before the one assignment, so a bad update leaves the old value in place and
  // raises no event. The holder stays the same object; just its "value" member changes.
  const RValue* current = p_holder->FindVariableByName("value");
  if (!current || !StructOf(*current)) return;
  (void)p_holder->SetMemberRValue("value", value);
  Net().instance_events.Get().PerformOtherForAll(p_event);
}

void SendText(const std::string& p_text) {
  // The manager exists only after StartLocalLink found a port, so without a link the builtins
  // still work and sending does nothing.
  if (Link().manager && !p_text.empty()) (void)Link().manager->Send(p_text);
}

WALLPAPER_BUILTIN(WallpaperSetConfig) {
  const RValue& definition = p_args[0];
  if (!script::IsKind(definition, ValueKind::Array))
    return script::ReportRuntimeError("Error in LiveWallpaper config definition. Expected array.");
  // Built into a new struct first: a definition with an error returns before anything in the link
  // state changes, and the earlier configuration stays in force.
  ScopedRValue built;
  script::CreateStructValue(built.Get());
  if (!BuildWallpaperConfig(built.Value().pObj, definition))
    return script::ReportRuntimeError("Error parsing LiveWallpaper initial config.");
  LinkState& link = Link();
  link.definition_text = HolderText("config_definition", definition);
  // Kept as text, not as a struct, so that a later config_reset can restore these values even
  // after the script or an update has changed the live configuration.
  link.initial_text = JsonText(built.Value());
  Replace(link.config_holder, NewHolder("config", built.Value()));
  // Raised once the new holder is in place, so wallpaper_config already gives the new values to
  // the event's code.
  Net().instance_events.Get().PerformOtherForAll(kWallpaperConfigEvent);
  SendDefinition();
  SendCurrentConfiguration();
}

WALLPAPER_BUILTIN(WallpaperSetSubscriptions) {
  LinkState& link = Link();
  if (!link.manager) return;  // outside live-wallpaper mode
  const RValue& names = p_args[0];
  // The whole array is checked before anything is stored; one member that is not a string leaves
  // the earlier subscriptions untouched.
  for (int32_t i = 0; i < script::ArrayLength(names); ++i)
    if (!script::IsKind(names.pArray->m_elements[i], ValueKind::String))
      return script::ReportRuntimeError(
          "Error in LiveWallpaper subscriptions definition. Array members should be strings.");
  ScopedRValue value;
  script::CreateStructValue(value.Get());
  (void)value.Value().pObj->SetMemberString("subscriber", "win_runner");
  (void)value.Value().pObj->SetMemberRValue("subscriptions", &names);
  link.subscriptions_text = HolderText("subscriptions", value.Value());
  // New subscriptions start from an empty struct, which discards data received for the old ones.
  // It has to be a struct, because Apply ignores updates to a holder whose value is not one.
  ScopedRValue empty;
  script::CreateStructValue(empty.Get());
  Replace(link.subscription_holder, NewHolder("subscription_data", empty.Value()));
  SendSubscriptions();
}

// A holder's "value"; false while there is no holder.
bool HolderValue(VVObjectBase* p_holder, RValue* r_out) {
  if (!p_holder) return false;
  const RValue* value = p_holder->FindVariableByName("value");
  if (!value) return false;
  (void)script::RValueAssign(r_out, value);
  return true;
}

bool GetWallpaperConfig(VVObjectBase*, int32_t, RValue* r_out) {
  // Exists() is tested first because Link() needs the NetSystem. False tells the caller that there
  // is no value.
  return NetSystem::Exists() && HolderValue(Link().config_holder, r_out);
}

bool GetWallpaperSubscriptionData(VVObjectBase*, int32_t, RValue* r_out) {
  return NetSystem::Exists() && HolderValue(Link().subscription_holder, r_out);
}

}  // namespace

void HandleLinkMessage(const std::string& p_text) {
  ScopedRValue message;
  // Text that is not JSON, or not a struct at the top, is reported as an error. A struct without a
  // string "type", or with a type not listed below, is ignored without a report.
  if (!data::JsonParseToRValue(message.Get(), p_text.c_str()))
    return script::ReportRuntimeError("JSON parse error of packet.");
  VVObjectBase* object = StructOf(message.Value());
  if (!object) return script::ReportRuntimeError("Unsupported structure of packet.");
  const RValue* type = object->FindVariableByName("type");
  if (!type || !script::IsKind(*type, ValueKind::String)) return;
  const std::string kind = type->pString->Text();
  const RValue* value = object->FindVariableByName("value");
  LinkState& link = Link();
  if (kind == "config_update") {
    if (value) Apply(link.config_holder, *value, kWallpaperConfigEvent);
  } else if (kind == "config_reset") {
    // The saved text goes through Apply like an update, so it is parsed into a fresh struct each
    // time. With no configuration set, the text is empty and would be reported as a JSON error,
    // hence the test.
    ScopedRValue initial;
    script::RValueSetStringCopy(initial.Get(), link.initial_text.c_str());
    if (!link.initial_text.empty()) Apply(link.config_holder, initial.Value(), kWallpaperConfigEvent);
    SendCurrentConfiguration();
  } else if (kind == "connected") {
    // The peer's stored values are applied before anything is sent, so the configuration sent back
    // already contains them.
    if (value) Apply(link.config_holder, *value, kWallpaperConfigEvent);
    SendDefinition();
    SendCurrentConfiguration();
    SendSubscriptions();
  } else if (kind == "subscription_data") {
    if (value) Apply(link.subscription_holder, *value, kWallpaperSubscriptionEvent);
  }
}

void SendDefinition() {
  SendText(Link().definition_text);
}

void SendCurrentConfiguration() {
  // Written from the live holder at each call, unlike the two stored texts, so it includes every
  // update so far. The message is the holder itself: {"type": "config", "value": ...}.
  if (VVObjectBase* holder = Link().config_holder) {
    RValue value;
    script::RValueInitObject(&value, holder);
    SendText(JsonText(value));
  }
}

void SendSubscriptions() {
  SendText(Link().subscriptions_text);
}

// Takes both holders out of the object container so that they can be collected. The stored texts
// and the manager are left alone.
void ReleaseWallpaperHolders() {
  LinkState& link = Link();
  Replace(link.config_holder, nullptr);
  Replace(link.subscription_holder, nullptr);
}

void RegisterWallpaperBuiltins() {
  // The 1 is the argument count; both functions read p_args[0].
  script::RegisterBuiltinFunction("wallpaper_set_config", WallpaperSetConfig, 1);
  script::RegisterBuiltinFunction("wallpaper_set_subscriptions", WallpaperSetSubscriptions, 1);
}

void RegisterWallpaperVariables() {
  // The null in the setter's place is what makes the variables read-only.
  script::RegisterBuiltinVariable("wallpaper_config", GetWallpaperConfig, nullptr);
  script::RegisterBuiltinVariable("wallpaper_subscription_data", GetWallpaperSubscriptionData, nullptr);
}

void StartLocalLink() {
  const std::optional<int32_t>& port = host::GetHostOptions().local_link_port;
  // Without the port option no manager is made, and that null manager is how the rest of this code
  // knows it runs outside live-wallpaper mode.
  if (!port) return;
  Link().manager = std::make_unique<NetworkManager>(*port);
  Link().manager->Connect();
}

void LocalLinkProcess() {
  if (NetSystem::Exists() && Link().manager) Link().manager->Process();
}

}  // namespace net
