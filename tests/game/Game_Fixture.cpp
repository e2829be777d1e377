// The game fixture's bodies: the outside services' stand-ins, and the session of the game on a
// world fixture, compiled here once for each base the game's tests use.
#include "tests/game/Game_Fixture.h"

#include <string_view>
#include <unordered_map>

#include "runner/world/Time_Source.h"
#include "runner/world/World_Builtins.h"

namespace game::testing_support {

std::vector<std::string> OutsideServices::Of(const std::string& p_name) const {
  std::vector<std::string> found;
  for (const std::string& call : calls)
    if (call == p_name || call.rfind(p_name + " ", 0) == 0) found.push_back(call);
  return found;
}

// The one set of services the registered routines answer from (the routines are plain C entries).
OutsideServices*& CurrentServices() {
  static OutsideServices* services = nullptr;  // set for the life of one test
  return services;
}

namespace {

void RecordServiceCall(const char* p_name, int p_count, script::RValue* p_args) {
  std::string call = p_name;
  for (int i = 0; i < p_count; ++i) call += std::string(" ") + script::ArgumentToString(p_args, i);
  CurrentServices()->calls.push_back(call);
}

template <const char* kName>
void ServiceRoutine(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_count,
                    script::RValue* p_args) {
  OutsideServices& services = *CurrentServices();
  RecordServiceCall(kName, p_count, p_args);
  const std::string name = kName;
  const char* first = p_count > 0 ? script::ArgumentToString(p_args, 0) : nullptr;
  double answer = 0;
  if (name == "steam_initialised") answer = services.store_running;
  if (name == "np_initdiscord") answer = services.presence_running;
  if (name == "steam_is_screenshot_requested") answer = services.screenshot_requested;
  if (name == "steam_get_achievement") answer = first && services.unlocked.count(first) != 0;
  if (name == "steam_set_achievement" && first) services.unlocked.insert(first);
  if (name == "steam_clear_achievement" && first) services.unlocked.erase(first);
  script::RValueSetReal(&r_result, answer);
}

// The random seed every game test starts from, in place of the one the controller's Create takes
// from the clock: a test's rolls, and so its outcome, are the same on every run.
constexpr uint32_t kGameTestSeed = 12345;
// The global struct's member that holds the runtime's object container.
constexpr char kObjectContainerName[] = "@@ObjectContainer@@";

constexpr char kSteamInitialised[] = "steam_initialised";
constexpr char kSteamUpdate[] = "steam_update";
constexpr char kSteamShutdown[] = "steam_shutdown";
constexpr char kSteamGetAchievement[] = "steam_get_achievement";
constexpr char kSteamSetAchievement[] = "steam_set_achievement";
constexpr char kSteamClearAchievement[] = "steam_clear_achievement";
constexpr char kSteamScreenshotRequested[] = "steam_is_screenshot_requested";
constexpr char kSteamSendScreenshot[] = "steam_send_screenshot";
constexpr char kSteamDeck[] = "steam_utils_is_steam_running_on_steam_deck";
constexpr char kNpInitDiscord[] = "np_initdiscord";
constexpr char kNpTimestamps[] = "np_setpresence_timestamps";
constexpr char kNpUpdate[] = "np_update";
constexpr char kNpSetPresence[] = "np_setpresence";
constexpr char kNpClearPresence[] = "np_clearpresence";

}  // namespace

void RegisterOutsideServices() {
  const struct {
    const char* name;
    script::BuiltinRoutine routine;
    int32_t argument_count;
  } rows[] = {{kSteamInitialised, ServiceRoutine<kSteamInitialised>, 0},
              {kSteamUpdate, ServiceRoutine<kSteamUpdate>, 0},
              {kSteamShutdown, ServiceRoutine<kSteamShutdown>, 0},
              {kSteamGetAchievement, ServiceRoutine<kSteamGetAchievement>, 1},
              {kSteamSetAchievement, ServiceRoutine<kSteamSetAchievement>, 1},
              {kSteamClearAchievement, ServiceRoutine<kSteamClearAchievement>, 1},
              {kSteamScreenshotRequested, ServiceRoutine<kSteamScreenshotRequested>, 0},
              {kSteamSendScreenshot, ServiceRoutine<kSteamSendScreenshot>, 3},
              {kSteamDeck, ServiceRoutine<kSteamDeck>, 0},
              {kNpInitDiscord, ServiceRoutine<kNpInitDiscord>, 3},
              {kNpTimestamps, ServiceRoutine<kNpTimestamps>, 3},
              {kNpUpdate, ServiceRoutine<kNpUpdate>, 0},
              {kNpSetPresence, ServiceRoutine<kNpSetPresence>, 4},
              {kNpClearPresence, ServiceRoutine<kNpClearPresence>, 0}};
  for (const auto& row : rows) script::RegisterBuiltinFunction(row.name, row.routine, row.argument_count);
}

template <class Base>
GameTestOn<Base>::GameTestOn() = default;

template <class Base>
GameTestOn<Base>::~GameTestOn() = default;

template <class Base>
void GameTestOn<Base>::SetUp() {
  Base::SetUp();
  Prepare();
}

template <class Base>
void GameTestOn<Base>::Prepare() {
  if (m_runner_variables) {
    app::RegisterBuiltinVariables();
  } else {
    script::ResetBuiltinVariableTable();
    if (m_instance_variables) world::RegisterInstanceVariables();
    script::MarkBuiltinInstanceVariablesEnd();
  }
  data::RegisterDataVariables();
  script::ClearBuiltinFunctions();
  app::RegisterAllBuiltins();
  sprite::InstallSpriteSource();  // what sprite fonts read of their sprites, as at start-up
  RegisterOutsideServices();
  CurrentServices() = &m_services;
  FillLinkRecord(&m_link);
  script::SetLinkRecord(&m_link);
  // As after the link: runtime errors are thrown as script exceptions the game's code may catch.
  script::GetErrorState().game_code_loaded = true;
  // The names start afresh, as at the link: a name an earlier test gave a script slot while it
  // was no built-in (x, direction, ...) must not keep that slot once it is one.
  const int32_t container_slot = script::VariableSlotLookup(kObjectContainerName);
  script::VariableNamesResize(0, 0);
  for (script::LinkName** name = VariableTable(); *name; ++name)
    (*name)->id = script::VariableSlotFromName((*name)->name);
  // The runtime's global struct was made before, its object container under a slot of the names
  // before: the container takes its name's slot among the new names, as the runner names it after
  // the link, so that the slot it leaves cannot make a later name seem to be a global.
  if (script::VVObjectBase* global = script::GCGlobalStruct(); global && container_slot >= 0) {
    (void)global->RemoveVariable(container_slot);
    global->SetMemberObject(kObjectContainerName, script::GlobalObjectContainer());
  }
  for (script::LinkName** name = FunctionTable(); *name; ++name)
    (void)script::FindFunctionIndexByName((*name)->name, &(*name)->id);
  EXPECT_TRUE(
      tsl::ResolveNames({}, {&t_json_stringify, &t_json_parse, &t_is_struct, &t_is_array, &t_struct_get_names,
                             &t_variable_struct_get, &t_ds_map_create, &t_ds_map_add, &t_ds_map_destroy,
                             &t_buffer_exists, &t_variable_global_exists})
          .empty());
}

template <class Base>
void GameTestOn<Base>::TearDown() {
  EndSession();
  // The sprites the game made (at start, or drawn at run time) go while their device is there.
  sprite::Sprites_Free();
  layer::ClearCameras();  // their proxies go to the collector
  m_start_renderer.reset();
  Base::TearDown();
  script::SetLinkRecord(nullptr);
  script::GetErrorState().game_code_loaded = false;
  script::ClearBuiltinFunctions();
  CurrentServices() = nullptr;
}

template <class Base>
void GameTestOn<Base>::EndSession() {
  world::TimeSourceShutdown();  // before the collector takes what the sources hold
  if (m_rooms_loaded) world::RoomModuleFree();
  m_rooms_loaded = false;
  world::ObjectListsFree();
  data::DiscardAsyncEvents();
  data::ResetBufferAsyncGroups();
  m_control = nullptr;
  m_input = nullptr;
}

template <class Base>
void GameTestOn<Base>::RestartRuntime() {
  EndSession();
  this->Renew();
  Prepare();
  LoadGame();
}

template <class Base>
void GameTestOn<Base>::LoadGame() {
  std::vector<std::optional<wad::ObjectDesc>> objects;
  std::span<const CodeEntry> entries = CodeTable();
  // The object events by their owner's name, in code-index order: one pass over the table rather
  // than one for each object.
  std::unordered_map<std::string_view, std::vector<size_t>> events_of;
  for (size_t index = 0; index < entries.size(); ++index)
    if (entries[index].kind == CodeKind::ObjectEvent) events_of[entries[index].owner].push_back(index);
  for (const assets::ObjectAsset& asset : assets::Objects()) {
    wad::ObjectDesc object = Base::Named(asset.name, asset.parent);
    object.persistent = asset.persistent;
    object.sprite = asset.sprite;
    if (auto found = events_of.find(asset.name); found != events_of.end())
      for (const size_t index : found->second)
        object.events.push_back({static_cast<world::EventKind>(entries[index].event_type),
                                 static_cast<uint32_t>(entries[index].event_subtype),
                                 static_cast<int32_t>(index)});
    objects.emplace_back(std::move(object));
  }
  ASSERT_TRUE(this->LoadObjects(objects));
  // The demo data's options: the game's boxes are inclusive pixel ranges.
  sprite::GetCollisionSettings().inclusive_bounds = true;
  world::ObjectListsBuild();
  LoadRooms();
  std::filesystem::create_directories(m_files.Path("save_area/save"));
  data::SetSandboxRoots((m_files.Root() + "/").c_str(), (m_files.Root() + "/save_area/").c_str());
  input::IOInit();
}

template <class Base>
void GameTestOn<Base>::LoadRooms() {
  world::RoomModuleInit();
  m_rooms_loaded = true;
  std::vector<std::optional<wad::RoomDesc>> rooms;
  for (const assets::Asset& asset : assets::Rooms()) {
    wad::RoomDesc room;
    room.name = asset.name;
    rooms.emplace_back(std::move(room));
  }
  wad::WadWriter writer;
  wad::AddRooms(writer, rooms);
  m_rooms_file = writer.Finish();
  ASSERT_TRUE(m_rooms_file.Ok()) << m_rooms_file.error;
  const wad::ChunkPlace& chunk = m_rooms_file.chunks.front();
  platform::ByteReader file(m_rooms_file.bytes.data(), m_rooms_file.bytes.size());
  platform::ByteReader payload(m_rooms_file.bytes.data() + chunk.offset + 8, chunk.size);
  std::string error;
  ASSERT_TRUE(world::RoomChunkRead(payload, file, wad::kDefaultFormatVersion, true, &error)) << error;
  world::SetCurrentRoom(&this->m_room);  // the room table's start left no room current
}

template <class Base>
void GameTestOn<Base>::StartGame() {
  // The top levels and the start-up draw and measure (the text module sets its font, the window
  // built-ins): the renderer comes first, as in the runner; a windowless one unless the test made one.
  if (graphics::Graphics::Get() == nullptr) m_start_renderer = std::make_unique<gal_test::Renderer>("null");
  // The controller paints the rainbow jellyfish with the sparkle sprite: a test that made fewer
  // sprites gets blank ones up to it, and a sparkle sprite without a page (a blank one, or a
  // collision test's) gets a clear pixel on a page of its own, so that drawing it draws nothing
  // rather than reporting a missing page on every draw.
  while (sprite::SpriteCount() <= assets::s_hud_title_sparkle)
    sprite::SpriteAdd(std::make_unique<sprite::CSprite>(), "spr_blank");
  if (sprite::CSprite* sparkle = sprite::FindSpriteByIndex(assets::s_hud_title_sparkle);
      sparkle && (sparkle->frames.empty() || sparkle->frames[0] == nullptr))
    sparkle->SetFromBitmap(graphics::CBitmap32::FromPixels({0u}, 1, 1), sprite::CollisionKind::BoundingBox,
                           false, false, false, 0, 0);
  for (const CodeEntry& entry : CodeTable())
    if (entry.kind == CodeKind::GlobalScript) tsl::Call(entry.function);
  m_control = this->Spawn(assets::o_control);
  m_input = this->Spawn(assets::o_input);
  // Instances the game makes itself take the ids after these two.
  world::SetInstanceIdCounter(m_input->id);
  ASSERT_TRUE(world::PerformEventSafe(m_control, m_control, world::EventKind::Create, 0));
  ASSERT_TRUE(world::PerformEventSafe(m_input, m_input, world::EventKind::Create, 0));
  // The start-up's change to its first room is not carried out, nor its cut on to the logo: the
  // game stays in the fixture's room with no transition running.
  script::GetRunState().pending_room_change = script::kNoRoomChange;
  f_instance_destroy(assets::o_transition_none);
  tsl::global[v_transitioning] = false;
  world::RandomSetSeed(kGameTestSeed);
}

template <class Base>
void GameTestOn<Base>::Frame() {
  input::InputUpdate();
  ASSERT_TRUE(world::PerformEventSafe(m_input, m_input, world::EventKind::Step, 1));
  data::DispatchAsyncEvents(world::AsyncEvents);
}

template <class Base>
std::string GameTestOn<Base>::SavedFile(const char* p_name) {
  return m_files.Read(std::string("save_area/save/") + p_name);
}

template <class Base>
void GameTestOn<Base>::WriteSavedFile(const char* p_name, const std::string& p_bytes) {
  m_files.Write(std::string("save_area/save/") + p_name, p_bytes);
}

template <class Base>
tsl::Value GameTestOn<Base>::Global(const tsl::Variable& p_name) {
  return tsl::global[p_name];
}

template <class Base>
tsl::Value GameTestOn<Base>::Input(const tsl::Variable& p_name) const {
  return tsl::Holder(m_input)[p_name];
}

template <class Base>
std::string GameTestOn<Base>::Json(const tsl::Value& p_value) {
  return t_json_stringify(p_value).Text();
}

template <class Base>
tsl::Value GameTestOn<Base>::Parse(const char* p_json) {
  return t_json_parse(p_json);
}

template <class Base>
std::string GameTestOn<Base>::Canonical(const tsl::Value& p_value) {
  if (t_is_struct(p_value)) {
    const tsl::Value names = t_struct_get_names(p_value);
    std::vector<std::string> sorted;
    for (int32_t i = 0; i < names.Length(); ++i) sorted.push_back(names.At(i).Text());
    std::sort(sorted.begin(), sorted.end());
    std::string text = "{";
    for (const std::string& name : sorted)
      text += (text.size() > 1 ? "," : "") + Scalar(tsl::Value(name)) + ":" +
              Canonical(t_variable_struct_get(p_value, name));
    return text + "}";
  }
  if (t_is_array(p_value)) {
    std::string text = "[";
    for (int32_t i = 0; i < p_value.Length(); ++i) text += (i ? "," : "") + Canonical(p_value.At(i));
    return text + "]";
  }
  return Scalar(p_value);
}

template <class Base>
std::string GameTestOn<Base>::Scalar(const tsl::Value& p_value) {
  const std::string text = Json(tsl::NewArray({p_value}));
  return text.substr(1, text.size() - 2);
}

bool StepFlight(const tsl::Value& p_flying, const std::function<void(tsl::Holder&)>& p_each, int p_steps) {
  for (int step = 0; step < p_steps; ++step) {
    world::CInstance* flying = world::FindInstanceById(p_flying.Int());
    if (flying == nullptr) return true;
    if (!world::PerformEventSafe(flying, flying, world::EventKind::Step, 0)) return false;
    if (!bool(f_instance_exists(p_flying))) return true;
    tsl::Holder self{flying};
    const tsl::Value direction = self[v_direction], speed = self[v_speed];
    self[v_x] = tsl::Value(self[v_x]) + f_dcos(direction) * speed;
    self[v_y] = tsl::Value(self[v_y]) - f_dsin(direction) * speed;
    if (p_each) p_each(self);
  }
  return false;
}

template class GameTestOn<world::testing_support::WorldTest>;
template class GameTestOn<world::testing_support::CollisionTest>;

}  // namespace game::testing_support
