#pragma once
// The local link to a live-wallpaper host: the NetworkManager keeps one TCP connection to the
// companion program on the loopback, sends a ping every 10 seconds, reads length-prefixed JSON
// messages and applies them; and the wallpaper configuration it carries: the definition the game
// publishes (wallpaper_set_config), the user's current settings (wallpaper_config), the host data
// the game subscribes to (wallpaper_set_subscriptions) and that data (wallpaper_subscription_data).
//
// Live-wallpaper mode stays off on this platform; the link runs when the -locallink testing aid
// names its port, and everything the mode would send is sent then.
//
// Link message: a little-endian 32-bit byte count N, then N bytes of JSON text. A message is read
// whole, across reads; a count over kMaxMessageBytes closes the link (with a log line), which the
// next attempt opens again.
//
// Invariants: the two holders ({"type", "value"} structs) are kept alive by the global object
// container while the owner holds them, and are replaced whole.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "runner/net/Socket_Class.h"
#include "runner/script/Script.h"

namespace net {

inline constexpr int32_t kLocalLinkPort = 38183;
inline constexpr int32_t kLinkReadBytes = 65536;
inline constexpr int64_t kLinkAttemptIntervalUs = 10000000;
inline constexpr char kLinkPing[] = "{\"type\": \"ping\"}";

// Other events the configuration raises.
inline constexpr int32_t kWallpaperConfigEvent = 79;
inline constexpr int32_t kWallpaperSubscriptionEvent = 81;

class NetworkManager {
 public:
  explicit NetworkManager(int32_t p_port) : m_port(p_port) {}

  // Opens the connection in the background unless one exists.
  void Connect();
  // Once a frame: the periodic attempt and ping, then the messages that arrived.
  void Process();
  // Sends one message: the send's result, -1 without a connection.
  int64_t Send(const std::string& p_text);
  [[nodiscard]] bool Connected() const { return m_socket && !m_socket->connect_pending; }

 private:
  void ReadMessages();

  std::unique_ptr<vvSocket> m_socket;
  int64_t m_last_attempt_us = 0;
  std::string m_host = "localhost";
  int32_t m_port;
  std::string m_pending;  // bytes of messages not yet whole
};

struct LinkState {
  std::unique_ptr<NetworkManager> manager;              // with the -locallink testing aid only
  std::string definition_text;                          // {"type": "config_definition", "value": ...}
  std::string initial_text;                             // the configuration the definition builds
  std::string subscriptions_text;                       // {"type": "subscriptions", "value": ...}
  script::VVObjectBase* config_holder = nullptr;        // {"type": "config", "value": struct}
  script::VVObjectBase* subscription_holder = nullptr;  // {"type": "subscription_data", ...}
};

// Applies one received message (a JSON object with "type" and "value").
void HandleLinkMessage(const std::string& p_text);
// The texts the link sends when it is up: the definition, the current configuration, the
// subscriptions (nothing for one that does not exist yet).
void SendDefinition();
void SendCurrentConfiguration();
void SendSubscriptions();
// Releases the holders (the owner's end).
void ReleaseWallpaperHolders();

}  // namespace net
