// The debugger link: start-up (server, token file, ping socket), the poll, the token check of
// new connections, connection and disconnection, pause, step, restart and the paused loop.
#include "runner/vm/Debug_Link.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/net/Packet_Frame.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script_Host.h"
#include "runner/vm/Vm.h"
#include "runner/vm/Vm_Debug.h"
#include "runner/vm/Vm_Lines.h"
#include "runner/vm/Vm_State.h"
#include "runner/world/Game_State.h"
#include "runner/world/World.h"

namespace vm {

namespace {

// Sixteen random bytes become a token of 32 hex digits.
constexpr size_t kTokenBytes = 16;
constexpr int64_t kPingIntervalUs = 500000;
constexpr int64_t kPausedLoopSleepMs = 1;
constexpr int64_t kModalThreadSleepMs = 16;
constexpr int32_t kLeftButton = 0;        // the pending mouse state's index of button 1
constexpr char kPingText[] = "URS:Gjeh";  // sent without its NUL
constexpr char kLoopback[] = "127.0.0.1";

platform::tagIConsole& Log() {
  return platform::ReleaseConsole();
}

// A random token as hex text; empty when the system gives no randomness.
std::string RandomToken() {
  uint8_t bytes[kTokenBytes];
  // A short read counts as failure too, so a token is never built from partly filled bytes; the
  // empty result makes Start give up.
  if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (uint8_t byte : bytes) {
    // The high half of the byte goes first: 0xA7 adds 'a', then '7'.
    token += kHex[byte >> 4];
    token += kHex[byte & 15];
  }
  return token;
}

// Compares in a time that depends only on the lengths.
bool TokensEqual(std::string_view p_given, const std::string& p_token) {
  if (p_given.size() != p_token.size()) return false;
  uint8_t difference = 0;
  // OR keeps every differing bit, so one mismatch anywhere leaves a non-zero result: 'a' (0x61)
  // against 'b' (0x62) gives 3, and later equal bytes cannot clear it.
  for (size_t i = 0; i < p_token.size(); ++i) difference |= uint8_t(p_given[i] ^ p_token[i]);
  return difference == 0;
}

// Writes the token and the port, one a line, into a file made new for the owner alone.
bool WriteTokenFile(const std::string& p_path, const std::string& p_token, int32_t p_port) {
  // O_EXCL makes this fail when the path already exists, even as a leftover of an earlier run, and
  // then Start fails as well. Mode 0600 gives only the owner access.
  const int handle = open(p_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (handle < 0) {
    Log().Output("Debugger link: cannot create the token file %s: %s\n", p_path.c_str(),
                 std::strerror(errno));
    return false;
  }
  const std::string text = p_token + "\n" + std::to_string(p_port) + "\n";
  const bool written = write(handle, text.data(), text.size()) == ssize_t(text.size());
  // The close happens whether or not the write succeeded, so the handle is not leaked, and its
  // result counts because some write errors show up only here.
  const bool closed = close(handle) == 0;
  if (!written || !closed) {
    Log().Output("Debugger link: cannot write the token file %s\n", p_path.c_str());
    (void)unlink(p_path.c_str());
    return false;
  }
  return true;
}

}  // namespace

DebugLink* Link() {
  return VmSystem::Exists() ? VmSystem::State().link.get() : nullptr;
}

// The order matters: the token exists before the server listens, so no client is compared with an
// empty one, and the token file comes after the server, since it holds the port the server
// reports. Each early return destroys the half-built link, and the caller gets null.
std::unique_ptr<DebugLink> DebugLink::Start(int32_t p_port, const std::string& p_token_file) {
  std::unique_ptr<DebugLink> link(new DebugLink());
  link->m_token = RandomToken();
  if (link->m_token.empty()) {
    Log().Output("Debugger link: no randomness for the token\n");
    return nullptr;
  }
  link->m_server = std::make_unique<net::vvServer>(false);
  if (link->m_server->Start(net::eSocketType_tcp, p_port, kMaxDebuggerClients, link.get()) != 0) {
    Log().Output("Debugger link: cannot listen on 127.0.0.1:%d\n", p_port);
    return nullptr;
  }
  link->m_port = link->m_server->Port();
  if (!WriteTokenFile(p_token_file, link->m_token, link->m_port)) return nullptr;
  link->m_ping = std::make_unique<net::vvSocket>(net::eSocketType_udp);
  // The ping is optional: without its socket the link still starts, and Ping returns at once.
  if (link->m_ping->CreateSocket() != 0) link->m_ping.reset();
  Log().Output("Debugger link listening on 127.0.0.1:%d\n", link->m_port);
  return link;
}

// A link without a server, for packets handed in directly. Poll, ThreadStart and ThreadStop return
// at once on it, and with waiting off it does not hold the game's start.
std::unique_ptr<DebugLink> DebugLink::Detached() {
  std::unique_ptr<DebugLink> link(new DebugLink());
  link->waiting = false;
  return link;
}

DebugLink::~DebugLink() {
  // This must come first: the thread's body calls Poll on this link, and ThreadStop does nothing
  // once m_server is gone.
  ThreadStop();
  // With the debugger and the waiting list dropped before the server, a Disconnected call during
  // the server's teardown returns early and leaves the VM's state alone.
  m_debugger = nullptr;
  m_unauthenticated.clear();
  m_server.reset();
}

void DebugLink::Connected(net::vvSocket& p_client) {
  // The time stored here starts the token deadline that CloseLateClients enforces.
  m_unauthenticated.push_back({&p_client, platform::NowMicroseconds()});
}

void DebugLink::Packet(net::vvSocket& p_client, const uint8_t* p_packet, uint32_t p_size) {
  platform::ByteReader packet(p_packet, p_size);
  const auto waiting = std::find_if(m_unauthenticated.begin(), m_unauthenticated.end(),
                                    [&](const Waiting& p_entry) { return p_entry.socket == &p_client; });
  if (waiting != m_unauthenticated.end()) {
    // The entry goes before the token is checked, so a client has a single try: whatever follows,
    // its next packet is no longer taken as a token packet.
    m_unauthenticated.erase(waiting);
    (void)packet.Skip(12);
    // The first 12 bytes are skipped, so the command is read from bytes 12 to 15 and the token
    // string follows it.
    const uint32_t command = packet.U32();
    const std::string_view token = ReadDebugString(packet);
    if (packet.Failed() || command != kTokenCommand || !TokensEqual(token, m_token))
      return p_client.Refuse("debugger token refused");
    // Even a correct token does not displace the debugger already connected; the newcomer is the
    // one refused.
    if (m_debugger) return p_client.Refuse("a debugger is already connected");
    m_debugger = &p_client;
    m_ping.reset();
    Log().Output("Debugger connected\n");
    return;
  }
  if (&p_client != m_debugger) return p_client.Refuse("debugger packet before the token");
  if (!Dispatch(p_client, packet)) p_client.Refuse("malformed debugger packet");
}

void DebugLink::Disconnected(net::vvSocket& p_client) {
  std::erase_if(m_unauthenticated, [&](const Waiting& p_entry) { return p_entry.socket == &p_client; });
  // A client that was still waiting or had been refused ends here; only the debugger's own
  // departure changes breakpoints, pause and profiler.
  if (&p_client != m_debugger) return;
  m_debugger = nullptr;
  frame_wait = true;
  VMBreakpointsDisarm();
  VMBreakpointsClear();
  // Clearing the pause ends PausedLoop, which would otherwise go on waiting for a resume that no
  // debugger is left to send.
  Pause(false);
  Log().Output("Debugger disconnected\n");
  if (ProfilerSystem::Exists()) Profiling().SetEnabled(false);
}

// Sends what the reply buffer holds. With a null client, as for a detached link, nothing is sent
// and the bytes stay in reply. A partial send is treated as a failure.
void DebugLink::Send(net::vvSocket* p_client) {
  const std::vector<uint8_t>& bytes = reply.Bytes();
  if (p_client && p_client->SendBytes(bytes.data(), bytes.size()) < int64_t(bytes.size()))
    p_client->Refuse("the debugger's reply could not be sent");
}

void DebugLink::CloseLateClients() {
  const int64_t now = platform::NowMicroseconds();
  // Late sockets are collected first and disconnected in a second pass, because Disconnected
  // erases from m_unauthenticated and would invalidate a loop running over it.
  std::vector<net::vvSocket*> late;
  for (const Waiting& entry : m_unauthenticated)
    if (now - entry.since_us > kTokenDeadlineUs) late.push_back(entry.socket);
  for (net::vvSocket* socket : late) {
    Log().Output("Debugger link: no token in time from %s\n", socket->address_text.c_str());
    m_server->Disconnect(socket);
  }
}

void DebugLink::Ping() {
  if (!m_ping) return;
  const int64_t now = platform::NowMicroseconds();
  // At exactly 500000 microseconds this still returns; the next ping needs more than that.
  if (now - m_last_ping_us <= kPingIntervalUs) return;
  m_last_ping_us = now;
  Log().Output("PingIP %s Port:%d\n", kLoopback, m_port);
  // Only ever to the loopback: the debugger runs on this machine.
  const int32_t sent = m_ping->SendTo(kLoopback, m_port, kPingText, sizeof(kPingText) - 1);
  platform::DebugConsole().Output("---sent= %d\n", sent);
}

// One round of service, called each frame, from PausedLoop and from the modal thread. Breakpoints
// are disarmed while packets are handled, since these may change them, and armed again afterwards.
void DebugLink::Poll() {
  if (!m_server) return;
  VmState& state = VmSystem::State();
  state.debug.last_poll_us = platform::NowMicroseconds();
  VMBreakpointsDisarm();
  m_server->Poll();
  CloseLateClients();
  SetDebuggerStepping(breakpoints_suspended);
  VMBreakpointsArm();
  // The start is released only once the breakpoints have arrived and the game is not paused, so
  // early code cannot run past a breakpoint not yet set.
  if (waiting && !paused && breakpoints_received) waiting = false;
  Ping();
  if (paused) PickCheck();
  // Once the list is full, new samples are dropped rather than replacing old ones.
  if (!paused && samples.size() < size_t(kMaxFrameRateSamples))
    samples.push_back(float(host::FrameStatisticsRealFps()));
  // A quit request waits until the debugger has gone. The link object itself stays, but without
  // m_server its later polls return at once and PausedLoop ends.
  if (!m_debugger && quit_requested) {
    Log().Output("Killing debug server\n");
    quit_requested = false;
    // Needed again because the arming above has just put the breakpoints back.
    VMBreakpointsDisarm();
    m_unauthenticated.clear();
    m_server.reset();
    state.debug.server = false;
    RefreshLevelWatch(state);
    state.console.SetForwarding(false);
  }
}

void DebugLink::PickCheck() {
  const input::PendingInputState& mouse = input::GetPendingInputState();
  const bool held = mouse.button_held[kLeftButton] != 0;
  // Only a change of the button counts, so holding it down picks once and not on every poll.
  if (held == m_mouse_held) return;
  m_mouse_held = held;
  if (!held) return;
  // A press that hits no instance leaves -1, which replaces the earlier pick.
  picked_instance = -1;
  script::IInstanceDirectory& directory = script::InstanceDirectory();
  float x = 0;
  float y = 0;
  input::WindowPointToRoom(float(mouse.x), float(mouse.y), &x, &y);
  for (script::VVObjectBase* object = directory.First(script::InstanceList::Room, -1); object;
       object = directory.Next(script::InstanceList::Room, -1, object)) {
    if (!directory.IsLive(object) || object->m_kind != script::ObjectKind::Instance) continue;
    world::CInstance* instance = world::InstanceFromObject(object);
    if (instance && world::InstanceMeetsPoint(*instance, x, y, true)) {
      // The first hit in the directory's order wins, even if further instances cover the same
      // point.
      picked_instance = directory.InstanceId(object);
      return;
    }
  }
}

// Blocks the game while still serving window messages and the debugger. True means a step was
// requested; false means a resume, a closed server or the end of the run.
bool DebugLink::PausedLoop() {
  paused = true;
  // A step left over from an earlier pause would otherwise end this one on its first pass.
  step_request = -1;
  host::HostState& host_state = host::GetHostState();
  do {
    host::ProcessMessages();
    Poll();
    // Tested before the loop condition because Step also clears paused; the loop would otherwise
    // end with false and the step would look like a plain resume.
    if (step_request >= 0) return true;
    host::SleepMilliseconds(kPausedLoopSleepMs);
  } while (paused && m_server && host_state.running);
  return false;
}

void DebugLink::Pause(bool p_on) {
  if (ProfilerSystem::Exists()) Profiling().SetPaused(p_on);
  paused = p_on;
  DebugState& debug = VmSystem::State().debug;
  // A pause while bytecode runs (a poll from inside a long run) stops it at its next instruction.
  debug.pause_requested = p_on && CurrentFrame() != nullptr;
  // Frames already running have to be told to look at the request again.
  if (debug.pause_requested) VMRecheckRunningFrames();
  debug.last_line = -1;
  debug.last_source = nullptr;
  debug.last_self = nullptr;
  debug.last_depth = 0;
}

void DebugLink::Step(int32_t p_mode) {
  DebugState& debug = VmSystem::State().debug;
  debug.last_line = -1;
  debug.last_source = nullptr;
  debug.last_self = nullptr;
  debug.last_depth = 0;
  // Records where the step begins. With no frame running the fields keep their empty values, and
  // last_line also stays -1 when the line table has no entry for this pc.
  if (const VMFrame* frame = CurrentFrame()) {
    const CCode* code = frame->Level().code;
    LinePair pair;
    if (FindLineEntry(code->m_line_table, code->m_line_table_size, frame->pc, &pair))
      debug.last_line = LineOfPosition(&pair, code->m_source);
    debug.last_source = code->m_source;
    debug.last_self = frame->Level().self;
    debug.last_depth = DebugStackDepth(frame);
  }
  debug.step_mode = p_mode;
  VMRecheckRunningFrames();
  paused = false;
  step_request = p_mode;
}

void DebugLink::Restart() {
  // Poll passes this flag to SetDebuggerStepping each round, so stepping stays on across polls
  // until BreakpointsResume clears it.
  breakpoints_suspended = true;
  VMBreakpointsDisarm();
  SetDebuggerStepping(true);
  script::GetRunState().game_end_held = true;
  world::GameRestartRequest();
  // Lets a surrounding PausedLoop return, so the game can get on to the requested restart.
  if (paused) Pause(false);
}

void DebugLink::ThreadStart() {
  if (!m_server) return;
  if (ProfilerSystem::Exists()) Profiling().SetPaused(true);
  // A second call while the thread runs only pauses the profiler again.
  if (m_thread) return;
  m_thread = std::make_unique<host::Thread>();
  const auto body = [](void* p_link) {
    auto* link = static_cast<DebugLink*>(p_link);
    // The body reads m_thread, so the member is assigned before Start and reset only after Join.
    while (!link->m_thread->IsStopRequested()) {
      link->Poll();
      host::SleepMilliseconds(kModalThreadSleepMs);
    }
  };
  if (!m_thread->Start(body, this, "Debugger Thread", host::ThreadPriority::Normal)) {
    Log().Output("Debugger link: no thread to serve the debugger while the dialog is open\n");
    m_thread.reset();
  }
}

void DebugLink::ThreadStop() {
  if (!m_server) return;
  // Restores the debugger's own pause state rather than switching the pause off: a dialog opened
  // while the game was paused leaves the profiler paused.
  if (ProfilerSystem::Exists()) Profiling().SetPaused(paused);
  if (!m_thread) return;
  m_thread->RequestStop();
  m_thread->Join();
  m_thread->Close();
  m_thread.reset();
}

bool DebugLink::Dispatch(net::vvSocket& p_client, platform::ByteReader& r_packet) {
  return ProcessDebugPacket(*this, &p_client, r_packet);
}

// --- The interface of Vm.h -----------------------------------------------------------------------

bool StartDebuggerLink(int32_t p_port, const std::string& p_token_file) {
  VmState& state = VmSystem::State();
  state.link = DebugLink::Start(p_port, p_token_file);
  // A failed start leaves the link null, and the level watch and console forwarding below follow
  // that same result.
  state.debug.server = state.link != nullptr;
  RefreshLevelWatch(state);
  state.console.SetForwarding(state.debug.server);
  return state.debug.server;
}

void StopDebuggerLink() {
  if (!VmSystem::Exists() || !VmSystem::State().link) return;
  VmState& state = VmSystem::State();
  // The code still exists here; its breakpoints go with the link.
  VMBreakpointsDisarm();
  VMBreakpointsClear();
  state.link.reset();
  state.debug.server = false;
  RefreshLevelWatch(state);
  state.console.SetForwarding(false);
}

bool ServeDetachedDebuggerPacket(std::span<const uint8_t> p_packet) {
  VmState& state = VmSystem::State();
  // The detached link is made on the first packet and kept, so its state carries over to later
  // packets; a link that already exists is used as it is.
  if (!state.link) state.link = DebugLink::Detached();
  platform::ByteReader packet(p_packet);
  VMBreakpointsDisarm();
  const bool taken = ProcessDebugPacket(*state.link, nullptr, packet);
  VMBreakpointsArm();
  return taken;
}

void DebugServerPoll() {
  if (DebugLink* link = Link()) link->Poll();
}

bool DebuggerHoldsStart() {
  const DebugLink* link = Link();
  return link && link->waiting && DebugServerExists();
}

bool DebuggerPausedGame() {
  const DebugLink* link = Link();
  return link && link->paused;
}

void DebuggerBreakForError(const std::string& p_text) {
  DebugLink* link = Link();
  if (!link || !link->Connected()) return;
  link->error_text = p_text;
  // Time spent paused is not the game's: the debugger's resume starts the profiler again.
  if (ProfilerSystem::Exists()) Profiling().SetPaused(true);
  (void)link->PausedLoop();
  // Cleared only after the loop, so the text is there to be read for the whole pause.
  link->error_text.clear();
}

void DebuggerThreadStart() {
  if (DebugLink* link = Link()) link->ThreadStart();
}

void DebuggerThreadStop() {
  if (DebugLink* link = Link()) link->ThreadStop();
}

bool DebuggerLetsFrameWait() {
  const DebugLink* link = Link();
  // Without a link the answer is true, so frame waiting is unchanged when no debugger is in use.
  return !link || link->frame_wait;
}

bool DebuggerIsConnected() {
  const DebugLink* link = Link();
  return link && link->Connected();
}

void BreakpointsResume() {
  script::GetRunState().game_end_held = false;  // the restart, if one was asked for, is done
  DebugLink* link = Link();
  // The hold on the game's end above is released even when this returns; the rest applies only if
  // breakpoints were suspended, as Restart does.
  if (!link || !DebugServerExists() || !link->breakpoints_suspended) return;
  link->breakpoints_suspended = false;
  SetDebuggerStepping(false);
  VMBreakpointsArm();
}

}  // namespace vm
