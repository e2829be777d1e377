#pragma once
// The debugger link (private to runner/vm): its server on the loopback, the session token, the
// one debugger it serves, the pause, the step request, the frame-rate samples and the switch of
// the main loop's frame-rate wait, and the packets' dispatch (the console text it forwards is
// queued in Debug_Console.h).
//
// Safe forms: the link exists only when the command line asks for it; it listens on 127.0.0.1
// only; its token is random, written to a file created new with mode 0600, and the first packet
// of a connection must carry it (command kTokenCommand, the token as a string), any other first
// packet or a wrong token closing that connection; one debugger is served at a time; a client
// that has not sent its token within kTokenDeadlineUs is closed. Every address a packet names is
// checked against the live code buffers or the collector's table before it is used, and a
// malformed packet closes its connection with a log line while the game goes on.
//
// Invariants: while the link polls, the breakpoint words are out of the code (the commands see
// clean code) and go back after the poll; the debugger's socket pointer is cleared before the
// server destroys that socket.
//
// Threads: the main thread, or the link's own thread while a modal dialog blocks the main thread
// (ThreadStart to ThreadStop: the main thread does nothing with the link meanwhile).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/host/Host.h"
#include "runner/host/Thread.h"
#include "runner/net/Socket_Class.h"
#include "runner/net/Socket_Server.h"
#include "runner/vm/Debug_Console.h"
#include "runner/vm/Debug_Wire.h"

namespace vm {

struct VMFrame;

// The first packet of a connection: the token.
inline constexpr uint32_t kTokenCommand = 0;
inline constexpr int64_t kTokenDeadlineUs = 5'000'000;
inline constexpr int32_t kMaxFrameRateSamples = 128;
inline constexpr int32_t kMaxDebuggerClients = 4;

class DebugLink final : public net::DebuggerLinkHandler {
 public:
  // Listens on 127.0.0.1 at p_port and writes the token file; null, with a console line, when
  // the file cannot be made new or the port cannot be had.
  static std::unique_ptr<DebugLink> Start(int32_t p_port, const std::string& p_token_file);
  // A link without a server, whose packets are handed over directly (the fuzz target).
  static std::unique_ptr<DebugLink> Detached();
  ~DebugLink() override;

  void Connected(net::vvSocket& p_client) override;
  void Packet(net::vvSocket& p_client, const uint8_t* p_packet, uint32_t p_size) override;
  void Disconnected(net::vvSocket& p_client) override;

  // The once-a-frame poll (and the interpreter's during long runs).
  void Poll();
  // The loop a breakpoint pauses in: true when a step was asked for, false on resume or quit.
  bool PausedLoop();
  void Pause(bool p_on);
  // The step command: where the step starts, then the game runs.
  void Step(int32_t p_mode);
  void Restart();
  // Around a modal dialog that blocks the main thread: a thread of the link's own polls the
  // server meanwhile.
  void ThreadStart();
  void ThreadStop();
  // Sends the reply as one write; a failed send closes the connection. Without a client (the
  // fuzz target's packets) the reply is dropped.
  void Send(net::vvSocket* p_client);

  [[nodiscard]] int32_t Port() const { return m_port; }
  [[nodiscard]] bool Connected() const { return m_debugger != nullptr; }

  // The state commands read and set.
  bool paused = false;
  bool waiting = true;  // start-up waits for a debugger and its breakpoints
  bool breakpoints_received = false;
  bool quit_requested = false;
  bool breakpoints_suspended = false;
  int32_t step_request = -1;
  int32_t picked_instance = -1;
  bool frame_wait = true;  // the main loop's frame-rate wait (the status request's bit 1 clear)
  std::vector<float> samples;
  std::string error_text;
  uint32_t names_sent_mark = 0;
  ReplyWriter reply;

 private:
  DebugLink() = default;
  // Hands one whole packet of the authenticated debugger to its command; false when malformed.
  bool Dispatch(net::vvSocket& p_client, platform::ByteReader& r_packet);
  void CloseLateClients();
  void Ping();
  // While paused: a press of the left button picks the first live instance of the room that the
  // mouse's room point hits (precisely); a press on nothing picks none.
  void PickCheck();

  std::unique_ptr<net::vvServer> m_server;
  std::unique_ptr<net::vvSocket> m_ping;
  std::string m_token;
  int32_t m_port = 0;
  net::vvSocket* m_debugger = nullptr;
  struct Waiting {
    net::vvSocket* socket;
    int64_t since_us;
  };
  std::vector<Waiting> m_unauthenticated;
  int64_t m_last_ping_us = 0;
  bool m_mouse_held = false;               // the left button at the last pick check
  std::unique_ptr<host::Thread> m_thread;  // "Debugger Thread", while a modal dialog is open
};

// The link of the live owner, or null.
[[nodiscard]] DebugLink* Link();

// --- The commands (Debug_Packets.cpp, Debug_Inspect*.cpp, Debug_Breakpoints.cpp, Debug_Eval.cpp)

// One whole packet of the debugger (header included): its command, and the reply when it has
// one; false when the packet is malformed (nothing is sent then).
bool ProcessDebugPacket(DebugLink& r_link, net::vvSocket* p_client, platform::ByteReader& r_packet);

// Writes the payload of one read command; false when the request is malformed.
bool ReadCommand(uint32_t p_command, platform::ByteReader& r_request, ReplyWriter& r_reply, bool p_in_batch);
void WriteGameData(ReplyWriter& r_reply);
// Set breakpoints: each address is taken only when it is an instruction start of a live code
// buffer; false when the request is malformed.
bool SetBreakpoints(platform::ByteReader& r_request);
void WriteStatus(platform::ByteReader& r_request, ReplyWriter& r_reply);
// The memory in use (less the debugger's own buffers) and the free bytes in the pools.
void WriteMemoryFigures(ReplyWriter& r_reply);
void WritePausedState(platform::ByteReader& r_request, ReplyWriter& r_reply);
bool WriteInstances(platform::ByteReader& r_request, ReplyWriter& r_reply);
bool WriteStructs(platform::ByteReader& r_request, ReplyWriter& r_reply);
bool WriteArrays(platform::ByteReader& r_request, ReplyWriter& r_reply);
bool WriteDsContents(platform::ByteReader& r_request, ReplyWriter& r_reply);
bool SetDsValue(platform::ByteReader& r_request, ReplyWriter& r_reply);
// An object's members up its prototype chain (skipping the root prototype and methods' records).
void WriteMembers(ReplyWriter& r_reply, script::VVObjectBase* p_object);
// Buffers, surfaces or textures, and flex-panel nodes by number (Debug_Inspect_Assets.cpp).
bool WriteBuffers(platform::ByteReader& r_request, ReplyWriter& r_reply);
bool WriteSurfaces(platform::ByteReader& r_request, ReplyWriter& r_reply);
bool WriteFlexNodes(platform::ByteReader& r_request, ReplyWriter& r_reply);
// The paused state's graphics state: its word count, the render states 1..37, the draw colour word,
// the draw alpha and a closing 0; a count of 0 alone without a renderer.
void WriteGraphicsState(ReplyWriter& r_reply);
// The paused state's lists: the textures that have a texture, then each surface and its texture.
void WriteTexturesAndSurfaces(ReplyWriter& r_reply);
// The watch command (Debug_Eval.cpp): each watch's value, "Unable to evaluate" for one that names
// an unknown variable or fails.
bool WriteWatches(platform::ByteReader& r_request, ReplyWriter& r_reply);
// A breakpoint condition's blob: true when it evaluates above 0.5, fails or is malformed.
[[nodiscard]] bool ConditionBreaks(const uint8_t* p_blob, int32_t p_size);

}  // namespace vm
