#pragma once
// The network subsystem as the rest of the runner calls it: its owner, the built-ins it registers,
// the frame's network poll, and the service the world gives it.
//
// The subsystem holds TCP, UDP and WebSocket sockets and servers (dual-stack IPv6 over POSIX
// sockets) with the framed packet protocol and its handshake, reliable datagrams, the WebSocket
// client (with TLS through OpenSSL), HTTP requests on their own threads (libcurl), and the local
// link to a live-wallpaper host. Scripts hold sockets and servers by their registry id (0-1023)
// and hear of connections, data and connect results through the Networking event (asynchronous
// event 68), and of HTTP replies through the HTTP event (62).
//
// Invariants: nothing a peer sends is trusted before it is checked: every packet, frame, message,
// link message and HTTP body is capped (kMaxMessageBytes), handshakes and upgrades have deadlines,
// and one peer's fault closes only its own connection. TLS certificates are always verified.
//
// Threads: the main thread, except the HTTP requests' workers (one thread each, at most 8).

#include <cstdint>

#include "runner/data/Data.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Service_Slot.h"

namespace net {

struct NetState;

// The events the network subsystem raises in the world above it (the form:
// runner/platform/Service_Slot.h), provided by the runner's start-up and checked there.
class InstanceEvents {
 public:
  virtual ~InstanceEvents() = default;
  // Performs the Other event p_subtype for every instance of the room (the wallpaper's
  // configuration and subscription events). Neutral: nothing.
  virtual void PerformOtherForAll(int32_t p_subtype) = 0;
};

class NoInstanceEvents final : public InstanceEvents {
 public:
  void PerformOtherForAll(int32_t) override {}
};

using InstanceEventsSlot = platform::ServiceSlot<InstanceEvents, NoInstanceEvents>;

class NetSystem : public platform::SubsystemOwner<NetSystem, NetState> {
 public:
  static constexpr const char kOwnerName[] = "the network subsystem";

  // Makes the registry empty and the settings at their defaults. There must be no other owner.
  NetSystem();
  // Frees every socket and server, and stops the HTTP requests still running.
  ~NetSystem();
};

// The live owner's slot of the world's events (there must be an owner), and the service through it.
[[nodiscard]] InstanceEventsSlot& InstanceEventsService();

// The network_* built-ins, in their order (the registry is emptied first when an owner lives).
void RegisterNetworkBuiltins();

// Once a frame, right after the Begin Step events: every socket's pending connect, reads and
// handshakes, every server, and the reliable datagrams' timers.
void NetworkPoll();
// Frees every socket and server (the game's end).
void FreeAllSockets();

// --- The local link and the wallpaper configuration --------------------------------------------
// wallpaper_set_config and wallpaper_set_subscriptions; the read-only variables wallpaper_config
// and wallpaper_subscription_data.
void RegisterWallpaperBuiltins();
void RegisterWallpaperVariables();
// Start-up: the link to a live-wallpaper host, when the -locallink testing aid names its port.
void StartLocalLink();
// Once a frame after the step: the link's attempt, ping and messages.
void LocalLinkProcess();

// --- HTTP requests (one thread each, at most 8 at once) --------------------------------------------
// Each makes the request's record (an asynchronous-event record whose callbacks the caller gives)
// and starts or queues it: the record's id, or -1 when no request was made. The process callback
// builds the final event's map once the request has ended; the clean-up callback frees the
// caller's data. A body is copied.
using HttpProcessCallback = data::HTTP_REQ_CONTEXT::ProcessCallback;
using HttpCleanupCallback = data::HTTP_REQ_CONTEXT::RecordCallback;
int32_t HttpGetAsync(const char* p_url, HttpProcessCallback p_process, HttpCleanupCallback p_cleanup,
                     void* p_user_data, int32_t p_connect_timeout_ms);
// A form POST of the text (Content-Type application/x-www-form-urlencoded).
int32_t HttpPostAsync(const char* p_url, const char* p_text, HttpProcessCallback p_process,
                      HttpCleanupCallback p_cleanup, void* p_user_data, int32_t p_connect_timeout_ms);
// A request with its method, header lines ("Name: value", CR LF between them) and body (p_body_length
// -1: the body is a text measured to its end).
int32_t HttpRequestAsync(const char* p_url, const char* p_method, const char* p_headers, const void* p_body,
                         int64_t p_body_length, HttpProcessCallback p_process, HttpCleanupCallback p_cleanup,
                         void* p_user_data, int32_t p_connect_timeout_ms, bool p_no_cookies);
// Once a frame, before the asynchronous events are served: every request whose thread has ended
// reaches its end state (and a waiting one starts in its place).
void HttpPollThreads();
// The http_* built-ins.
void RegisterHttpBuiltins();
// The script built-ins' switch of the "HttpError:%s" lines.
void HttpLogErrors(bool p_on);
// The connect time-out that requests without one of their own take, in milliseconds.
[[nodiscard]] int32_t HttpConnectTimeoutMs();
void SetHttpConnectTimeoutMs(int32_t p_ms);

}  // namespace net
