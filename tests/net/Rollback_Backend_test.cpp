// The rollback core: the snapshot checksum, the environment switch, the log file, the ring's
// assertion, and both backends driven by a small game of their own that follows the rollback
// frame's calling order (a deterministic one, and one with a planted nondeterminism).
#include "runner/net/Rollback_Backend.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "tests/support/Temp_Folder.h"

namespace net {
namespace {

using RbBytes = std::vector<uint8_t>;

TEST(RollbackChecksum, KnownVectors) {
  struct Case {
    RbBytes bytes;
    uint32_t checksum;
  };
  const Case cases[] = {
      {{}, 0xFFFFFFFFu},                  // empty
      {{0x05}, 0x00050005u},              // one byte: sum1 = 0xFFFF + 5 before the fold
      {{0xFF, 0xFF}, 0xFFFEFFFEu},        // the word 0xFFFF counts as -1, not 65535
      {{0x01, 0x00, 0x02}, 0x00040003u},  // a word and an odd last byte
      {{0x00, 0x80}, 0x7FFF7FFFu},        // the most negative word
  };
  for (const Case& c : cases) EXPECT_EQ(SnapshotChecksum(c.bytes), c.checksum) << c.bytes.size() << " bytes";
}

TEST(RollbackChecksum, EveryByteCountsAcrossBlockFolds) {
  RbBytes data(2000, 0x7F);  // 1000 words of 0x7F7F: sums that must fold after each 360 words
  const uint32_t base = SnapshotChecksum(data);
  for (size_t at : {size_t{0}, size_t{719}, size_t{720}, size_t{1999}}) {
    RbBytes changed = data;
    changed[at] ^= 0x01;
    EXPECT_NE(SnapshotChecksum(changed), base) << "byte " << at;
  }
  EXPECT_EQ(SnapshotChecksum(data), base);
}

// The checksum word by word, as its definition reads: each signed 16-bit word added to sum1 and
// sum1 to sum2, both folded after every 360 words and at the end.
uint32_t WordByWordChecksum(const RbBytes& p_bytes) {
  const auto fold = [](uint32_t p_sum) {
    return (p_sum & 0xFFFFu) + static_cast<uint32_t>(static_cast<int32_t>(p_sum) >> 16);
  };
  uint32_t sum1 = 0xFFFF, sum2 = 0xFFFF;
  size_t at = 0;
  for (size_t word = 0; word < p_bytes.size() / 2; ++word, at += 2) {
    sum1 += static_cast<uint32_t>(
        static_cast<int32_t>(static_cast<int16_t>(p_bytes[at] | (p_bytes[at + 1] << 8))));
    sum2 += sum1;
    if ((word + 1) % 360 == 0 || word + 1 == p_bytes.size() / 2) {
      sum1 = fold(sum1);
      sum2 = fold(sum2);
    }
  }
  if (p_bytes.size() % 2 != 0) {
    sum1 += p_bytes[at];
    sum2 += sum1;
  }
  return (fold(sum2) << 16) | fold(sum1);
}

TEST(RollbackChecksum, BlocksSumAsWordByWord) {
  std::mt19937 random(11);
  for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x7F}}) {
    for (size_t size : {1u, 2u, 719u, 720u, 721u, 722u, 1441u, 5000u, 65537u}) {
      RbBytes same(size, fill);
      EXPECT_EQ(SnapshotChecksum(same), WordByWordChecksum(same)) << size << " bytes of " << int(fill);
      RbBytes mixed(size);
      for (uint8_t& byte : mixed) byte = static_cast<uint8_t>(random());
      EXPECT_EQ(SnapshotChecksum(mixed), WordByWordChecksum(mixed)) << size << " random bytes";
    }
  }
}

TEST(RollbackEnvSwitch, Texts) {
  struct Case {
    const char* text;
    bool on;
  };
  const Case cases[] = {{"1", true},    {"TRUE", true}, {"True", true}, {"12abc", true},  {"0", false},
                        {"yes", false}, {"", false},    {"00", false},  {"truex", false}, {"0x1", false},
                        {"-1", true},   {" 2", true},   {"+3", true},   {"-0", false}};
  for (const Case& c : cases) EXPECT_EQ(EnvSwitchValue(c.text), c.on) << '"' << c.text << '"';
  ::unsetenv("rb_switch_absent");
  EXPECT_FALSE(ReadEnvSwitch("rb_switch_absent"));
  ::setenv("rb_switch_set", "tRuE", 1);
  EXPECT_TRUE(ReadEnvSwitch("rb_switch_set"));
  ::unsetenv("rb_switch_set");
}

// Runs p_body with the working directory in a fresh folder and both log switches as given.
class RollbackLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.Root());
  }
  void TearDown() override {
    std::filesystem::current_path(m_previous);
    ::unsetenv(kLogSwitch);
    ::unsetenv(kLogFileSwitch);
  }
  std::string LogFileName() const { return "log-" + std::to_string(::getpid()) + ".log"; }

  ::testing_support::TempFolder m_folder;
  std::filesystem::path m_previous;
};

TEST_F(RollbackLogTest, BothSwitchesWriteTheProcessLogFile) {
  ::setenv(kLogSwitch, "1", 1);
  ::setenv(kLogFileSwitch, "TRUE", 1);
  {
    RollbackDiagnostics diagnostics;
    diagnostics.Log("frame %d\n", 7);
    diagnostics.Log("second\n");
  }
  const std::string text = m_folder.Read(LogFileName());
  EXPECT_TRUE(std::regex_search(text, std::regex("^[0-9]+\\.[0-9]{3} : frame 7\n"))) << text;
  EXPECT_NE(text.find(" : second\n"), std::string::npos) << text;
}

TEST_F(RollbackLogTest, LogOffWritesNothing) {
  ::setenv(kLogFileSwitch, "1", 1);  // without "lynx_log" the file switch is not even read
  RollbackDiagnostics diagnostics;
  testing::internal::CaptureStdout();
  diagnostics.Log("hidden\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(diagnostics.LogEnabled());
  EXPECT_FALSE(std::filesystem::exists(LogFileName()));
}

// A game whose state is one running total per player; its frame reads the inputs, adds each
// player's bytes to that player's total and ends the frame, in the order the rollback frame uses.
class RbCounterGame final : public SessionListener {
 public:
  RbCounterGame(int32_t p_players, int32_t p_input_size)
      : totals(size_t(p_players)), m_players(p_players), m_input_size(p_input_size) {}

  std::unique_ptr<Backend> backend;
  std::vector<int64_t> totals;
  int64_t frames = 0;
  bool nondeterministic = false;  // each run of a frame adds a count kept outside the state
  int64_t outside = 0;
  std::vector<int32_t> events;
  std::vector<std::string> logged;
  std::vector<RbBytes> logged_states;
  std::vector<RbBytes> first_run_states;  // what each first run saved
  bool skip_rerun = false;                // a re-run that runs no frame
  bool refuse_saves = false;              // SaveState fails, leaving bytes behind in its outputs
  std::vector<SessionEvent> records;      // every event, whole
  int32_t comparisons = 0;
  int32_t reruns = 0;
  bool in_rerun = false;
  std::vector<RbBytes> first_run_inputs, rerun_inputs;
  int32_t loads_told_current = 0;  // loads told the state the game was in, and it was
  int32_t loads_told_wrong = 0;    // told a state the game was not in
  std::string calls;               // the saves and loads in order: S a save, B one before a load, L a load
  std::vector<const uint8_t*> next_loads, loads;  // the states saves before a load named; those loaded

  bool Frame() {
    RbBytes inputs(size_t(m_players * m_input_size));
    int32_t flags = -1;
    if (backend->ReadFrameInputs(inputs, flags) != RollbackResult::Ok) return false;
    (in_rerun ? rerun_inputs : first_run_inputs).push_back(inputs);
    for (int32_t p = 0; p < m_players; ++p)
      for (int32_t i = 0; i < m_input_size; ++i) totals[size_t(p)] += inputs[size_t(p * m_input_size + i)];
    if (nondeterministic) totals[0] += ++outside;
    ++frames;
    (void)backend->ConfirmedFrame();
    return backend->EndFrame() == RollbackResult::Ok;
  }
  // One runner frame: poll, the local input, one simulated frame.
  void RunnerFrame(uint8_t p_local) {
    (void)backend->Poll();
    const uint8_t local[2] = {p_local, 0};
    if (backend->SubmitLocalInput(0, {local, size_t(m_input_size)}) == RollbackResult::Ok) (void)Frame();
  }

  RbBytes StateBytes() const {
    RbBytes state(sizeof(int64_t) * (totals.size() + 1));
    std::memcpy(state.data(), &frames, sizeof frames);
    std::memcpy(state.data() + sizeof frames, totals.data(), totals.size() * sizeof(int64_t));
    return state;
  }
  bool SaveState(RbBytes& r_state, RbBytes& r_aux) override {
    calls += 'S';
    return Save(r_state, r_aux);
  }
  bool SaveStateBeforeLoad(RbBytes& r_state, RbBytes& r_aux, const SnapshotBlocks& p_next) override {
    calls += 'B';
    next_loads.push_back(p_next.state.data());
    return Save(r_state, r_aux);
  }
  bool Save(RbBytes& r_state, RbBytes& r_aux) {
    if (refuse_saves) {
      r_state.assign(6, 0xAB);
      r_aux.assign(4, 0);
      return false;
    }
    r_state = StateBytes();
    r_aux.assign(4, 0);
    if (!in_rerun) first_run_states.push_back(r_state);
    return true;
  }
  bool LoadState(std::span<const uint8_t> p_state, std::span<const uint8_t>,
                 const SnapshotBlocks* p_current) override {
    calls += 'L';
    loads.push_back(p_state.data());
    if (p_current != nullptr) {
      const RbBytes now = StateBytes();
      const bool same = std::equal(now.begin(), now.end(), p_current->state.begin(), p_current->state.end());
      ++(same ? loads_told_current : loads_told_wrong);
    }
    std::memcpy(&frames, p_state.data(), sizeof frames);
    std::memcpy(totals.data(), p_state.data() + sizeof frames, totals.size() * sizeof(int64_t));
    return true;
  }
  bool SimulateFrame() override {
    ++reruns;
    if (skip_rerun) return false;
    in_rerun = true;
    const bool ran = Frame();
    in_rerun = false;
    return ran;
  }
  bool CompressState(std::span<const uint8_t>, RbBytes&) override { return false; }
  bool DecompressState(std::span<const uint8_t>, RbBytes&) override { return false; }
  bool LogState(std::string_view p_name, std::span<const uint8_t> p_state) override {
    logged.emplace_back(p_name);
    logged_states.emplace_back(p_state.begin(), p_state.end());
    return false;
  }
  bool CompareStates(std::span<const uint8_t> p_first, std::span<const uint8_t> p_second) override {
    EXPECT_NE(0, std::memcmp(p_first.data(), p_second.data(), std::min(p_first.size(), p_second.size())));
    ++comparisons;
    return true;
  }
  bool OnEvent(const SessionEvent& p_event) override {
    events.push_back(p_event.code);
    records.push_back(p_event);
    return true;
  }
  bool ReadyToStart() override { return true; }

 private:
  int32_t m_players;
  int32_t m_input_size;
};

class RollbackBackendTest : public ::testing::Test {
 protected:
  RbCounterGame& SyncTest(int32_t p_players, bool p_manual = false, bool p_prefs = false) {
    m_game = std::make_unique<RbCounterGame>(p_players, 2);
    m_game->backend = std::make_unique<SyncTestBackend>(*m_game, m_diagnostics, "tessarine", p_players, 2,
                                                        p_manual, p_prefs);
    return *m_game;
  }
  RbCounterGame& SinglePlayer(bool p_manual = false, bool p_prefs = false) {
    m_game = std::make_unique<RbCounterGame>(1, 2);
    m_game->backend = std::make_unique<SinglePlayerBackend>(*m_game, p_manual, p_prefs);
    return *m_game;
  }
  SyncTestBackend& SyncBackend() { return static_cast<SyncTestBackend&>(*m_game->backend); }

  RollbackDiagnostics m_diagnostics;
  std::unique_ptr<RbCounterGame> m_game;
};

// With the log on and no file, the frame store's lines go to standard output: each save and load
// with the frame, the state's size and its checksum, after the time since the first line.
TEST_F(RollbackLogTest, TheFrameStoreLogsEverySaveAndLoad) {
  ::setenv(kLogSwitch, "1", 1);
  RbCounterGame game(2, 2);
  RollbackDiagnostics diagnostics;
  Sync sync(diagnostics);
  sync.Configure(game);
  testing::internal::CaptureStdout();
  sync.SaveSnapshot();
  const RbBytes first = game.StateBytes();
  game.totals = {3, -40000};
  game.frames = 1;
  sync.StepFrame();
  const RbBytes second = game.StateBytes();
  sync.LoadSnapshot(0);
  const std::string text = testing::internal::GetCapturedStdout();
  const auto line = [](const char* p_verb, int32_t p_frame, const RbBytes& p_state) {
    char expected[128];
    std::snprintf(expected, sizeof expected, "=== %s frame info %d (size: %d  checksum: %08x).", p_verb,
                  p_frame, int(p_state.size()), SnapshotChecksum(p_state));
    return std::string(expected);
  };
  const std::vector<std::string> expected = {line("Saved", 0, first), line("Saved", 1, second),
                                             line("Loading", 0, first)};
  std::vector<std::string> logged;
  const std::regex prefixed("^[0-9]+\\.[0-9]{3} : (.*)$");
  std::istringstream lines(text);
  for (std::string each; std::getline(lines, each);) {
    std::smatch found;
    ASSERT_TRUE(std::regex_match(each, found, prefixed)) << each;
    logged.push_back(found[1]);
  }
  EXPECT_EQ(logged, expected) << text;
  EXPECT_NE(first, second);
}

TEST_F(RollbackBackendTest, PlayerNumbers) {
  int32_t handle = -1;
  Backend& single = *SinglePlayer().backend;
  EXPECT_EQ(single.RegisterPlayer({0, 1}, handle), RollbackResult::Ok);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(single.RegisterPlayer({1, 2}, handle), RollbackResult::BadPlayer);
  Backend& sync = *SyncTest(3).backend;
  for (int32_t number = 1; number <= 3; ++number) {
    EXPECT_EQ(sync.RegisterPlayer({number == 1 ? 0 : 1, number}, handle), RollbackResult::Ok);
    EXPECT_EQ(handle, number - 1);
  }
  EXPECT_EQ(sync.RegisterPlayer({1, 4}, handle), RollbackResult::BadPlayer);
  EXPECT_EQ(sync.RegisterPlayer({1, 0}, handle), RollbackResult::BadPlayer);
}

TEST_F(RollbackBackendTest, InputBeforeRunningAndCombinedSubmissions) {
  for (bool sync : {false, true}) {
    RbCounterGame& game = sync ? SyncTest(1) : SinglePlayer();
    const uint8_t one = 0x01, four = 0x04;
    EXPECT_EQ(game.backend->SubmitLocalInput(0, {&one, 1}), RollbackResult::NotRunning);
    EXPECT_EQ(game.backend->Poll(), RollbackResult::Ok);
    EXPECT_EQ(game.events, std::vector<int32_t>{kEventRunning});
    EXPECT_EQ(game.backend->SubmitLocalInput(0, {&one, 1}), RollbackResult::Ok);
    EXPECT_EQ(game.backend->SubmitLocalInput(0, {&four, 1}), RollbackResult::Ok);
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.first_run_inputs.at(0).at(0), 0x05) << (sync ? "sync test" : "single player");
    EXPECT_EQ(game.totals[0], 5);
  }
}

TEST_F(RollbackBackendTest, ManualStartAndPreferences) {
  RbCounterGame& manual = SinglePlayer(true, false);
  (void)manual.backend->Poll();
  EXPECT_TRUE(manual.events.empty());
  EXPECT_EQ(manual.backend->StartRollbackGame(), RollbackResult::Ok);
  (void)manual.backend->Poll();
  EXPECT_EQ(manual.events, std::vector<int32_t>{kEventRunning});

  for (bool sync : {false, true}) {
    RbCounterGame& game = sync ? SyncTest(2, false, true) : SinglePlayer(false, true);
    EXPECT_EQ(game.backend->StartRollbackGame(), RollbackResult::BadRequest);
    const RbBytes too_large(kSessionPayloadBytes + 1, 1), fits(kSessionPayloadBytes, 2);
    EXPECT_EQ(game.backend->SetLocalPlayerPrefs(too_large), RollbackResult::TooLarge);
    EXPECT_EQ(game.backend->SetLocalPlayerPrefs(fits), RollbackResult::Ok);
    EXPECT_EQ(game.events, std::vector<int32_t>{kEventPlayerPrefs});
    (void)game.backend->Poll();
    EXPECT_EQ(game.events.size(), 1u) << "not running before the start";
    EXPECT_EQ(game.backend->StartRollbackGame(), RollbackResult::Ok);
    (void)game.backend->Poll();
    EXPECT_EQ(game.events.back(), kEventRunning);
    EXPECT_EQ(game.backend->SetLocalPlayerPrefs(fits), RollbackResult::BadRequest) << "after running";
  }
  EXPECT_EQ(SinglePlayer().backend->SetPlayerPrefs(RbBytes(4), 0), RollbackResult::Unsupported);
}

TEST_F(RollbackBackendTest, AnswersOfOperationsNoBackendOffers) {
  for (bool sync : {false, true}) {
    Backend& backend = *(sync ? SyncTest(2) : SinglePlayer()).backend;
    EXPECT_EQ(backend.SetInputDelay(3), RollbackResult::Unsupported);
    EXPECT_EQ(backend.SetExtraLatency(50), RollbackResult::Unsupported);
    EXPECT_EQ(backend.SetRandomInput(false), sync ? RollbackResult::Ok : RollbackResult::Unsupported);
    EXPECT_EQ(backend.SendChat("hello", -1), RollbackResult::Ok);
    EXPECT_EQ(m_game->events, std::vector<int32_t>{kEventChat});
  }
}

// Chat reaches the listener from sender 0 to the receiver, cut to 127 characters and ended by a
// NUL; preferences for their player, with their length and bytes.
TEST_F(RollbackBackendTest, ChatAndPreferenceEventsCarryTheirFields) {
  struct Chat {
    std::string text;
    int32_t receiver;
  };
  const Chat chats[] = {{"hello", -1}, {std::string(200, 'c'), 2}, {std::string(127, 'd'), 1}, {"", 0}};
  for (bool sync : {false, true}) {
    for (const Chat& c : chats) {
      RbCounterGame& game = sync ? SyncTest(3) : SinglePlayer();
      ASSERT_EQ(game.backend->SendChat(c.text, c.receiver), RollbackResult::Ok);
      ASSERT_EQ(game.records.size(), 1u);
      const SessionEvent& event = game.records[0];
      const size_t kept = std::min(c.text.size(), kChatMaxChars);
      EXPECT_EQ(event.code, kEventChat);
      EXPECT_EQ(event.player, 0);
      EXPECT_EQ(event.value, c.receiver);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(event.payload)), c.text.substr(0, kept))
          << c.text.size() << " characters";
    }
  }
  struct Prefs {
    bool sync;
    bool local;  // SetLocalPlayerPrefs, else SetPlayerPrefs for the player
    int32_t player;
    size_t size;
  };
  const Prefs prefs[] = {
      {false, true, 0, 5}, {true, true, 0, 17}, {true, false, 2, kSessionPayloadBytes}, {true, false, 1, 0}};
  for (const Prefs& c : prefs) {
    RbCounterGame& game = c.sync ? SyncTest(3, false, true) : SinglePlayer(false, true);
    RbBytes bytes(c.size);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
    const RollbackResult set =
        c.local ? game.backend->SetLocalPlayerPrefs(bytes) : game.backend->SetPlayerPrefs(bytes, c.player);
    ASSERT_EQ(set, RollbackResult::Ok);
    ASSERT_EQ(game.records.size(), 1u);
    const SessionEvent& event = game.records[0];
    EXPECT_EQ(event.code, kEventPlayerPrefs);
    EXPECT_EQ(event.player, c.player);
    EXPECT_EQ(event.value, int32_t(c.size));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), event.payload)) << c.size << " bytes";
  }
}

TEST_F(RollbackBackendTest, ConfirmedFrames) {
  RbCounterGame& single = SinglePlayer();
  EXPECT_EQ(single.backend->ConfirmedFrame(), -1);
  single.RunnerFrame(0);
  EXPECT_EQ(single.backend->ConfirmedFrame(), 0);
  RbCounterGame& sync = SyncTest(1);
  EXPECT_EQ(sync.backend->ConfirmedFrame(), 0);
  sync.RunnerFrame(0);
  EXPECT_EQ(sync.backend->ConfirmedFrame(), 0);
  sync.RunnerFrame(0);
  EXPECT_EQ(sync.backend->ConfirmedFrame(), 1);
}

TEST_F(RollbackBackendTest, DeterministicGamesPassSixHundredFrames) {
  for (int32_t players : {1, 2, 4}) {
    RbCounterGame& game = SyncTest(players);
    for (int32_t frame = 0; frame < 600; ++frame) game.RunnerFrame(uint8_t(frame * 7));
    EXPECT_TRUE(SyncBackend().MismatchedFrames().empty()) << players << " players";
    EXPECT_TRUE(game.logged.empty());
    // Every frame but the first (which a fresh session counts as the one after a room change) runs
    // twice; the re-runs restore the frame count they started from.
    EXPECT_EQ(game.reruns, 599);
    EXPECT_EQ(game.loads_told_current, 599) << "each re-run's load knows the state it starts from";
    EXPECT_EQ(game.loads_told_wrong, 0);
    EXPECT_EQ(game.frames, 600);
    EXPECT_EQ(SyncBackend().FrameStore().FrameCount(), 600);
  }
}

TEST_F(RollbackBackendTest, RandomInputOfOtherPlayersIsReplayedInTheRerun) {
  RbCounterGame& game = SyncTest(2);
  for (int32_t frame = 0; frame < 40; ++frame) game.RunnerFrame(0);
  ASSERT_EQ(game.first_run_inputs.size(), 40u);
  ASSERT_EQ(game.rerun_inputs.size(), 39u);
  int32_t changes = 0;
  for (size_t frame = 0; frame < 40; ++frame) {
    if (frame > 0) {
      EXPECT_EQ(game.rerun_inputs[frame - 1], game.first_run_inputs[frame]) << "frame " << frame;
    }
    EXPECT_EQ(game.first_run_inputs[frame][0], 0) << "the local player is never random";
    if (frame > 0 && game.first_run_inputs[frame] != game.first_run_inputs[frame - 1]) ++changes;
  }
  EXPECT_GT(changes, 30) << "player 1 gets new random bytes each frame";
}

TEST_F(RollbackBackendTest, PlantedNondeterminismIsReportedOnTheFirstCheckedFrame) {
  RbCounterGame& game = SyncTest(2);
  game.nondeterministic = true;
  testing::internal::CaptureStderr();
  for (int32_t frame = 0; frame < 3; ++frame) game.RunnerFrame(1);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(SyncBackend().MismatchedFrames(), (std::vector<int32_t>{2, 3}));
  EXPECT_NE(errors.find("Checksum for frame 2 does not match saved ("), std::string::npos) << errors;
  EXPECT_EQ(game.logged, (std::vector<std::string>{"state-original.log", "state-rollback.log",
                                                   "state-original.log", "state-rollback.log"}));
  EXPECT_EQ(game.comparisons, 2);
  EXPECT_EQ(game.reruns, 2) << "the game goes on after each report";
  EXPECT_EQ(game.loads_told_current, 2) << "after a report too";
  EXPECT_EQ(game.loads_told_wrong, 0);
  // The original logged is the first run's state of that frame (frames 0, 1, 2 and 3 saved).
  ASSERT_EQ(game.first_run_states.size(), 4u);
  EXPECT_EQ(game.logged_states[0], game.first_run_states[2]);
  EXPECT_EQ(game.logged_states[2], game.first_run_states[3]);
  EXPECT_NE(game.logged_states[1], game.first_run_states[2]) << "the re-run's own";
  // The report's checksums are those of the two states (the re-run's first).
  const std::string line = "Checksum for frame 2 does not match saved (" +
                           std::to_string(SnapshotChecksum(game.logged_states[1])) +
                           " != " + std::to_string(SnapshotChecksum(game.first_run_states[2])) + ")\n";
  EXPECT_NE(errors.find(line), std::string::npos) << errors;
}

// A re-run that saves no state (here it runs no frame) leaves the ring holding the first run's
// state of the frame, whose bytes the check borrowed.
TEST_F(RollbackBackendTest, ARerunThatSavesNothingLeavesTheFirstRunsState) {
  RbCounterGame& game = SyncTest(1);
  game.skip_rerun = true;
  testing::internal::CaptureStderr();
  game.RunnerFrame(3);  // frame 1 is not checked
  game.RunnerFrame(5);
  (void)testing::internal::GetCapturedStderr();
  ASSERT_EQ(game.first_run_states.size(), 3u) << "frames 0, 1 and 2";
  EXPECT_EQ(game.reruns, 1);
  EXPECT_EQ(SyncBackend().FrameStore().SnapshotAt(2).state, game.first_run_states[2]);
}

TEST_F(RollbackBackendTest, FramesAroundSyncOnFrameAreNotChecked) {
  RbCounterGame& game = SyncTest(1);
  game.RunnerFrame(0);
  game.RunnerFrame(0);
  EXPECT_EQ(game.reruns, 1);
  EXPECT_EQ(game.backend->SyncOnFrame(1), RollbackResult::Ok);
  game.RunnerFrame(0);  // the frame in which the change was asked for
  game.RunnerFrame(0);  // and the next
  EXPECT_EQ(game.reruns, 1);
  game.RunnerFrame(0);
  EXPECT_EQ(game.reruns, 2);
}

// The first run's save of a checked frame names the state its check loads next, which is the one
// loaded; a frame not checked saves alone.
TEST_F(RollbackBackendTest, ACheckedFramesFirstSaveNamesTheLoadThatFollows) {
  struct Case {
    const char* what;
    bool room_change;  // asked for after the second frame
    const char* calls;
  };
  const Case cases[] = {
      // Frames 0 and 1, then BLS for each checked frame; S alone for the two not checked.
      {"every frame but the first checked", false, "SSBLSBLSBLSBLSBLS"},
      {"a room change asked for", true, "SSBLSSSBLS"},
  };
  for (const Case& c : cases) {
    RbCounterGame& game = SyncTest(2);
    game.RunnerFrame(1);
    game.RunnerFrame(2);
    if (c.room_change) {
      EXPECT_EQ(game.backend->SyncOnFrame(1), RollbackResult::Ok);
    }
    for (int32_t frame = 0; frame < 3; ++frame) game.RunnerFrame(uint8_t(frame));
    if (!c.room_change) game.RunnerFrame(9);
    EXPECT_EQ(game.calls, c.calls) << c.what;
    EXPECT_EQ(game.next_loads, game.loads) << c.what;
    EXPECT_TRUE(SyncBackend().MismatchedFrames().empty()) << c.what;
  }
}

using RollbackSyncDeathTest = RollbackBackendTest;

// A load the ring cannot serve ends the process as a normal exit, after the box with the
// assertion naming the frame store's source.
TEST_F(RollbackSyncDeathTest, LoadsTheRingCannotServeEndTheProcess) {
  RbCounterGame game(1, 2);
  Sync sync(m_diagnostics);
  sync.Configure(game);
  sync.SaveSnapshot();
  for (int32_t frame = 1; frame <= 30; ++frame) sync.StepFrame();
  game.frames = -5;
  sync.LoadSnapshot(9);
  EXPECT_EQ(sync.FrameCount(), 9);
  EXPECT_EQ(game.frames, 0) << "the state of frame 9 was saved before any game frame ran";
  RbCounterGame refusing(1, 2);
  refusing.refuse_saves = true;
  Sync unsaved(m_diagnostics);
  unsaved.Configure(refusing);
  unsaved.SaveSnapshot();  // frame 0 is the entry's, without a state
  Sync empty(m_diagnostics);
  struct Case {
    const char* what;
    Sync* store;
    int32_t frame;
    const char* expression;
  };
  const Case cases[] = {
      {"an entry reused for frame 30", &sync, 8, "state->frame == frame"},
      {"an entry never saved", &empty, 0, "state->frame == frame"},
      {"a state that could not be made", &unsaved, 0, "state->state && state->state_size"},
  };
  for (const Case& c : cases) {
    const std::string box = std::string("LYNX Assertion Failed: Assertion: ") + c.expression +
                            " @ multiplayer/lib/sync:[0-9]+ \\(pid:[0-9]+\\)";
    // A failure the process ends on is never reported as a success.
    EXPECT_EXIT(c.store->LoadSnapshot(c.frame), testing::ExitedWithCode(1), box) << c.what;
  }
}

// After a failed check the developer is stopped: a process a tracer follows gets a SIGTRAP, which
// the tracer sees before the process goes on; one without a tracer goes on at once (a line on the
// debug console).
TEST(RollbackStopForDeveloper, BreaksIntoATracerOnlyAndGoesOn) {
  RollbackDiagnostics diagnostics;
  EXPECT_FALSE(TracerAttached());
  diagnostics.StopForDeveloper();  // a SIGTRAP here would end the test's process
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(10);
    if (!TracerAttached()) ::_exit(11);
    diagnostics.StopForDeveloper();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 10) GTEST_SKIP() << "this machine allows no tracing";
  ASSERT_TRUE(WIFSTOPPED(status)) << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WSTOPSIG(status), SIGTRAP);
  ASSERT_EQ(::ptrace(PTRACE_CONT, child, nullptr, nullptr), 0);  // on, without the signal
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the traced process goes on after the stop";
}

// The assertion's exit, which runs no shut-down, still removes the run's temporary folder.
TEST(RollbackAssertionExit, RemovesTheRunsTemporaryFolder) {
  ::testing_support::TempFolder folder;
  const char* previous = std::getenv("TMPDIR");
  const std::string kept = previous ? previous : "";
  ::setenv("TMPDIR", folder.Root().c_str(), 1);
  {
    data::DataSystem data_owner;
    RollbackDiagnostics diagnostics;
    EXPECT_EXIT(
        {
          if (!data::CreateTempDirectory()) std::_Exit(2);
          if (std::filesystem::is_empty(folder.Root())) std::_Exit(3);
          diagnostics.Assert(false, "planted", __FILE__, __LINE__);
        },
        testing::ExitedWithCode(kAssertionExitCode), "planted");
  }
  if (previous)
    ::setenv("TMPDIR", kept.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(folder.Root())) << "the temporary folder is left behind";
}

}  // namespace
}  // namespace net
