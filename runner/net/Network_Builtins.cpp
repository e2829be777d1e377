// The network_* built-ins: creating sockets and servers, connecting, sending, resolving, destroying
// and configuring, over the socket registry.
#include <algorithm>
#include <string>

#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/net/Net_State.h"
#include "runner/net/Rely_Datagram.h"
#include "runner/net/Socket_Registry.h"
#include "runner/net/Socket_Server.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace net {

namespace {

using script::RValue;
using script::VVObjectBase;

// Turns script calls into operations on registry slots. A built-in first asks
// RefusedInLiveWallpaper, then finds its socket by id through one of the lookup helpers, which
// differ in whether they accept a server or an accepted socket, and writes a number or text to
// r_result. Many set -1 before their checks, so an early return already carries the failure.
// RegisterNetworkBuiltins publishes the routines from kNetworkRows. The connect routines share
// Net().async_connect with the local link and must put it back after changing it for one call.
#define NET_BUILTIN(name)                                                                                 \
  void name([[maybe_unused]] RValue& r_result, VVObjectBase*, VVObjectBase*, [[maybe_unused]] int p_argc, \
            RValue* p_args)

constexpr int32_t kSendBinary = 1;  // network_send_binary
constexpr int32_t kSendText = 2;    // network_send_text

void SetNumber(RValue& r_result, double p_value) {
  script::RValueSetReal(&r_result, p_value);
}

// The bytes of argument p_index (a buffer reference) and the count of argument p_size_index, kept
// inside the buffer; null after "Illegal Buffer ID" for a buffer that does not exist.
const uint8_t* BufferBytes(const RValue* p_args, int32_t p_index, int32_t p_size_index, uint32_t* out_size) {
  const auto index = int32_t(script::ArgumentToRef(p_args, p_index, data::kTagBuffer, true));
  data::IBuffer* buffer = data::FindBufferByIndex(index);
  if (!buffer) {
    script::ReportRuntimeError("Illegal Buffer ID");
    return nullptr;
  }
  // The size is taken as 64 bits and clamped before it is narrowed: for a 64-byte buffer, 500
  // gives 64 and -5 gives 0. A size of 0 is no error, as only a null pointer means failure.
  const int64_t asked = script::ArgumentToInt64(p_args, p_size_index);
  *out_size = uint32_t(std::clamp<int64_t>(asked, 0, buffer->Size()));
  return buffer->Data();
}

// The script socket with id p_id (a registry socket, not a server), or null.
vvSocket* ScriptSocket(int32_t p_id) {
  // A socket that a server accepted is found here too, since its slot holds a socket; a server's
  // own slot gives null.
  SocketSlot* slot = SlotOf(p_id);
  return slot ? slot->socket.get() : nullptr;
}

// The socket of slot p_id, or its server's listening socket.
vvSocket* SocketOrListener(int32_t p_id) {
  SocketSlot* slot = SlotOf(p_id);
  if (!slot) return nullptr;
  // A slot's own socket comes first, so an accepted socket is used itself and not its server's
  // listener.
  if (slot->socket) return slot->socket.get();
  return slot->server ? slot->server->ListeningSocket() : nullptr;
}

// A new socket of p_kind in a new slot; -1 after the error.
int32_t CreateSocket(int32_t p_kind) {
  StartSocketLayer();
  // Refused before a slot is taken, so there is nothing to give back.
  if (p_kind == eSocketType_bluetooth) {
    script::ReportRuntimeError("Error: Bluetooth not yet implemented");
    return -1;
  }
  const int32_t slot = AllocSocketSlot();
  if (slot < 0) {
    script::ReportRuntimeError("Cannot allocate any more sockets");
    return -1;
  }
  auto socket = std::make_unique<vvSocket>(p_kind);
  // The socket carries its own slot index, which the asynchronous connect built-ins return to the
  // script.
  socket->id = slot;
  socket->SetReceiveBuffer(kScriptReceiveBytes);
  if (IsDatagramKind(p_kind)) (void)socket->CreateSocket();
  // The slot owns the socket from here on; the local pointer is empty afterwards, and the id is
  // what callers go on with.
  SlotOf(slot)->socket = std::move(socket);
  return slot;
}

NET_BUILTIN(NetworkCreateSocket) {
  if (RefusedInLiveWallpaper("network_create_socket")) return;
  SetNumber(r_result, CreateSocket(script::ArgumentToInt32(p_args, 0)));
}

NET_BUILTIN(NetworkCreateSocketExt) {
  if (RefusedInLiveWallpaper("network_create_socket_ext")) return;
  const int32_t kind = script::ArgumentToInt32(p_args, 0);
  const int32_t slot = CreateSocket(kind);
  vvSocket* socket = ScriptSocket(slot);
  // A stream3 socket skips the bind, so its port argument is not read and the plain slot id is
  // returned. After a failed creation socket is null and the -1 in slot goes to the script.
  if (socket && kind != eSocketType_stream3) {
    (void)socket->CreateSocket();
    if (socket->handle < 0 || socket->Bind(AnyAddress(uint16_t(script::ArgumentToInt32(p_args, 1)))) != 0) {
      // The slot was filled by CreateSocket, so it must be freed here: the script gets -1 and
      // would have no id to destroy it by.
      FreeSocket(slot);
      return SetNumber(r_result, -1);
    }
  }
  SetNumber(r_result, slot);
}

void CreateServer(RValue& r_result, const RValue* p_args, bool p_raw) {
  platform::MutexLock lock(SocketMutex());
  const int32_t kind = script::ArgumentToInt32(p_args, 0);
  const int32_t port = script::ArgumentToInt32(p_args, 1);
  const int32_t maximum = script::ArgumentToInt32(p_args, 2);
  // Set before the checks, so each error return below leaves -1 as the result.
  SetNumber(r_result, -1);
  if (maximum > kMaxServerClients)
    return script::ReportRuntimeError(
        "Maximum number of clients for server must be less than %d on this platform", kMaxServerClients);
  if (maximum < 1)
    return script::ReportRuntimeError("Maximum number of clients for server cannot be less than 1");
  if (kind == eSocketType_bluetooth)
    return script::ReportRuntimeError("Error: Bluetooth not yet implemented");
  if (kind == eSocketType_wss) return script::ReportRuntimeError("Error: WSS not yet implemented");
  // The slot is reserved before the server starts, so a full registry is reported without opening
  // a port.
  const int32_t slot = AllocSocketSlot();
  if (slot < 0) return script::ReportRuntimeError("Cannot allocate anymore sockets");
  auto server = std::make_unique<vvServer>(p_raw);
  if (server->Start(kind, port, maximum) != 0) {
    // The slot is still without a server here, as the local pointer owns it; freeing gives the
    // index back and the server ends with this function.
    FreeSocket(slot);
    return;
  }
  // The server learns its id only after a successful start, just before the registry takes it
  // over.
  server->SetId(slot);
  SlotOf(slot)->server = std::move(server);
  SetNumber(r_result, slot);
}

NET_BUILTIN(NetworkCreateServer) {
  if (RefusedInLiveWallpaper("network_create_server")) return;
  CreateServer(r_result, p_args, false);
}

NET_BUILTIN(NetworkCreateServerRaw) {
  if (RefusedInLiveWallpaper("network_create_server_raw")) return;
  CreateServer(r_result, p_args, true);
}

// The socket a connect built-in names; null (after the error for a negative id) for anything but
// a script socket.
vvSocket* ConnectTarget(const RValue* p_args) {
  StartSocketLayer();
  const int32_t id = script::ArgumentToInt32(p_args, 0);
  if (id < 0) {
    script::ReportRuntimeError("Illegal socket index");
    return nullptr;
  }
  SocketSlot* slot = SlotOf(id);
  // An accepted socket has an owner and is already connected, so it is refused. A server's slot
  // passes the owner test but has no socket, which gives null as well.
  return slot && !slot->owner ? slot->socket.get() : nullptr;
}

// Connects p_socket: raw or framed, asynchronously or as the setting says. 0, or a negative result.
int32_t Connect(vvSocket& r_socket, const RValue* p_args, bool p_raw, bool p_async) {
  // The mode is stored on the socket before connecting; the send built-ins compare it later to
  // warn about mixed use.
  r_socket.raw = p_raw;
  const std::string host = script::ArgumentToString(p_args, 1);
  const int32_t port = script::ArgumentToInt32(p_args, 2);
  bool& async = Net().async_connect;
  const bool saved = async;
  // p_async can only turn the setting on. Without it the connect follows whatever option 1 of
  // network_set_config chose, so a plain network_connect may be asynchronous too.
  if (p_async) async = true;
  int32_t result = 0;
  // A WebSocket goes through ConnectWrap even when raw, with the last argument false. Only a raw
  // socket of another kind takes the direct path, where no handshake is requested.
  if (!p_raw || IsWebSocketKind(r_socket.kind)) {
    result = r_socket.ConnectWrap(host.c_str(), port, !p_raw);
  } else {
    r_socket.handshake_requested = false;
    result = r_socket.Connect(host.c_str(), port);
    // Positive results become -1, so that callers can test for a negative number alone.
    if (result > 0) result = -1;
  }
  // Reached on success and failure alike; otherwise one asynchronous connect would change every
  // later one.
  async = saved;
  return result;
}

NET_BUILTIN(NetworkConnect) {
  if (RefusedInLiveWallpaper("network_connect")) return;
  if (p_argc != 3) return script::ReportRuntimeError("Illegal argument count");
  vvSocket* socket = ConnectTarget(p_args);
  // The script gets the connect's own result here: 0, or a negative number.
  SetNumber(r_result, socket ? Connect(*socket, p_args, false, false) : -1);
}

NET_BUILTIN(NetworkConnectAsync) {
  if (RefusedInLiveWallpaper("network_connect_async")) return;
  if (p_argc != 3) return script::ReportRuntimeError("Illegal argument count");
  vvSocket* socket = ConnectTarget(p_args);
  // Unlike network_connect, success gives the socket's id: for socket 7 this returns 7 where the
  // other returns 0. The && keeps a null socket from being dereferenced.
  SetNumber(r_result, socket && Connect(*socket, p_args, false, true) >= 0 ? socket->id : -1);
}

NET_BUILTIN(NetworkConnectRaw) {
  if (RefusedInLiveWallpaper("network_connect_raw")) return;
  vvSocket* socket = ConnectTarget(p_args);
  SetNumber(r_result, socket ? Connect(*socket, p_args, true, false) : -1);
}

NET_BUILTIN(NetworkConnectRawAsync) {
  if (RefusedInLiveWallpaper("network_connect_raw_async")) return;
  vvSocket* socket = ConnectTarget(p_args);
  // The id is returned as in network_connect_async, with the raw flag as the only difference in
  // the call.
  SetNumber(r_result, socket && Connect(*socket, p_args, true, true) >= 0 ? socket->id : -1);
}

NET_BUILTIN(NetworkSendPacket) {
  if (RefusedInLiveWallpaper("network_send_packet")) return;
  platform::MutexLock lock(SocketMutex());
  SetNumber(r_result, -1);
  vvSocket* socket = ScriptSocket(script::ArgumentToInt32(p_args, 0));
  if (!socket) return;
  // Mixing the modes only earns a warning; the packet is still sent.
  if (socket->raw && IsStreamKind(socket->kind))
    platform::DebugConsole().Output(
        "WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw APIs.\n");
  uint32_t size = 0;
  const uint8_t* bytes = BufferBytes(p_args, 1, 2, &size);
  if (!bytes) return;
  // A WebSocket gets the data through SendWebSocket, with the third argument true for this packet
  // call and false in network_send_raw. Other kinds go through SendPacket.
  SetNumber(r_result, double(IsWebSocketKind(socket->kind) ? socket->SendWebSocket(bytes, size, true, false)
                                                           : socket->SendPacket(bytes, size)));
}

NET_BUILTIN(NetworkSendRaw) {
  if (RefusedInLiveWallpaper("network_send_raw")) return;
  const int32_t options = p_argc > 3 ? script::ArgumentToInt32(p_args, 3) : 0;
  // The two flags together make 3, which gets its own message before the range check. That check
  // then catches values such as 4 or -1.
  if (options == (kSendBinary | kSendText))
    return script::ReportRuntimeError(
        "network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
  if (options > (kSendBinary | kSendText) || options < 0)
    return script::ReportRuntimeError("network_send_raw() - Invalid 'options' parameter");
  platform::MutexLock lock(SocketMutex());
  SetNumber(r_result, -1);
  vvSocket* socket = ScriptSocket(script::ArgumentToInt32(p_args, 0));
  if (!socket) return;
  if (!socket->raw && IsStreamKind(socket->kind))
    platform::DebugConsole().Output(
        "WARNING: network_send_raw() called on NON-RAW socket - you appear to be mixing raw/non-raw APIs.\n");
  uint32_t size = 0;
  const uint8_t* bytes = BufferBytes(p_args, 1, 2, &size);
  if (!bytes) return;
  // Options 0 and 1 act alike here: the last argument is true only for option 2, text.
  if (IsWebSocketKind(socket->kind))
    return SetNumber(r_result, double(socket->SendWebSocket(bytes, size, false, options == kSendText)));
  // Other kinds have no binary or text form, so only option 0 reaches SendBytes. The result is
  // still -1 after either error.
  if (options == kSendBinary)
    return script::ReportRuntimeError(
        "network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
  if (options == kSendText)
    return script::ReportRuntimeError(
        "network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
  SetNumber(r_result, double(socket->SendBytes(bytes, size)));
}

NET_BUILTIN(NetworkSendBroadcast) {
  if (RefusedInLiveWallpaper("network_send_broadcast")) return;
  platform::MutexLock lock(SocketMutex());
  SetNumber(r_result, -1);
  uint32_t size = 0;
  const uint8_t* bytes = BufferBytes(p_args, 2, 3, &size);
  if (!bytes) return;
  const int32_t id = script::ArgumentToInt32(p_args, 0);
  // A server may broadcast too, through its listening socket.
  vvSocket* socket = SocketOrListener(id);
  if (!socket) {
    platform::DebugConsole().OutputError("network_send_broadcast - invalid socket ID specified (%d)\n", id);
    return;
  }
  if (IsStreamKind(socket->kind)) {
    platform::DebugConsole().Output("network_send_broadcast - can only send broadcast on UDP sockets\n");
    return;
  }
  // Stands in for the link-local interfaces while no interface watch exists, so the call still
  // gets a set, an empty one.
  const std::set<uint32_t> none;
  const int32_t result =
      socket->SendBroadcast(script::ArgumentToInt32(p_args, 1), bytes, size,
                            Net().interfaces ? Net().interfaces->LinkLocalInterfaces() : none);
  // Success is reported as the number of payload bytes asked for, not as the call's own result:
  // 100 bytes give 100. A negative result passes through unchanged.
  SetNumber(r_result, result < 0 ? result : int32_t(size));
}

void SendUdpBuiltin(RValue& r_result, const RValue* p_args, bool p_framed) {
  SetNumber(r_result, -1);
  const int32_t id = script::ArgumentToInt32(p_args, 0);
  // This only tests that the id is in use, before the buffer is looked up; SendUDP is given the
  // id, not the slot.
  if (!SlotOf(id)) return;
  uint32_t size = 0;
  const uint8_t* bytes = BufferBytes(p_args, 3, 4, &size);
  if (!bytes) return;
  const std::string host = script::ArgumentToString(p_args, 1);
  SetNumber(r_result,
            double(SendUDP(id, host.c_str(), script::ArgumentToInt32(p_args, 2), bytes, size, p_framed)));
}

NET_BUILTIN(NetworkSendUdp) {
  if (RefusedInLiveWallpaper("network_send_udp")) return;
  SendUdpBuiltin(r_result, p_args, true);
}

NET_BUILTIN(NetworkSendUdpRaw) {
  if (RefusedInLiveWallpaper("network_send_udp_raw")) return;
  SendUdpBuiltin(r_result, p_args, false);
}

NET_BUILTIN(NetworkResolve) {
  if (RefusedInLiveWallpaper("network_resolve")) return;
  StartSocketLayer();
  const std::optional<std::string> text = ResolveAddressText(script::ArgumentToString(p_args, 0));
  // A name that does not resolve gives an empty string, not an error.
  script::RValueSetStringCopy(&r_result, text ? text->c_str() : "");
}

NET_BUILTIN(NetworkDestroy) {
  if (RefusedInLiveWallpaper("network_destroy")) return;
  // r_result is left as it came, so the script learns nothing about whether the id was in use.
  FreeSocket(script::ArgumentToInt32(p_args, 0));
}

NET_BUILTIN(NetworkSetTimeout) {
  if (RefusedInLiveWallpaper("network_set_timeout")) return;
  platform::MutexLock lock(SocketMutex());
  // For a server the time-outs go to its listening socket; an id with neither gives -1.
  vvSocket* socket = SocketOrListener(script::ArgumentToInt32(p_args, 0));
  SetNumber(r_result, socket ? socket->SetTimeouts(script::ArgumentToInt32(p_args, 1),
                                                   script::ArgumentToInt32(p_args, 2))
                             : -1);
}

// Options 2, 3 and 5 refuse a server: p_error names the option.
vvSocket* ConfigSocket(int32_t p_id, const char* p_server_error) {
  SocketSlot* slot = SlotOf(p_id);
  if (!slot) return nullptr;
  // A server raises the caller's error, while an unused id returns null without one; callers skip
  // the change in both cases.
  if (slot->server) {
    script::ReportRuntimeError("%s", p_server_error);
    return nullptr;
  }
  return slot->socket.get();
}

NET_BUILTIN(NetworkSetConfig) {
  if (RefusedInLiveWallpaper("network_set_config")) return;
  platform::MutexLock lock(SocketMutex());
  // 0 stands unless an option replaces it: option 4 stores its call's result, an unknown option
  // stores -1. An id that finds no socket leaves 0.
  SetNumber(r_result, 0);
  if (p_argc < 2) return script::ReportRuntimeError("Illegal argument count");
  const int32_t option = script::ArgumentToInt32(p_args, 0);
  // The second argument is read as a number for every option, though only options 2 to 7 use it as
  // a socket id; option 0 takes it as milliseconds and option 1 reads it again as a truth value.
  const int32_t id = script::ArgumentToInt32(p_args, 1);
  // Must be declared ahead of interfaces, which may refer to it for the rest of the function.
  const std::set<uint32_t> none;
  const std::set<uint32_t>& interfaces = Net().interfaces ? Net().interfaces->LinkLocalInterfaces() : none;
  switch (option) {
    case 0:
      Net().connect_timeout_ms = id;
      break;
    case 1:
      Net().async_connect = script::ArgumentToBool(p_args, 1);
      break;
    case 2:
    // One path serves both options: 2 turns reliable on and 3 turns it off.
    case 3:
      if (vvSocket* socket = ConfigSocket(
              id, option == 2 ? "unable to enable reliable UDP on a server it must be a socket"
                              : "unable to disable reliable UDP on a server it must be a socket"))
        socket->reliable = option == 2;
      break;
    case 4:
      if (vvSocket* socket = SocketOrListener(id)) SetNumber(r_result, socket->SetAbortiveClose());
      break;
    case 5:
      // Only this option needs a third argument, so the count is tested again before p_args[2] is
      // read.
      if (p_argc < 3) return script::ReportRuntimeError("Illegal argument count");
      if (vvSocket* socket = ConfigSocket(id, "unable to set WS Protocol on a server it must be a socket"))
        socket->subprotocol = script::ArgumentToString(p_args, 2);
      break;
    case 6:
    // Option 6 passes true and option 7 false. A server is accepted here, unlike for options 2, 3
    // and 5.
    case 7:
      if (vvSocket* socket = SocketOrListener(id)) socket->SetMulticast(option == 6, interfaces);
      break;
    default:
      SetNumber(r_result, -1);
      script::ReportRuntimeError("network_set_config : unknown parameter");
      break;
  }
}

struct NetworkBuiltinRow {
  const char* name;
  // network_set_config has -1 because its count depends on the option; it checks p_argc itself.
  int32_t argument_count;
  script::BuiltinRoutine function;
};

// The names are what scripts call and the rows are registered from top to bottom. A new built-in
// needs a row here to be reachable.
constexpr NetworkBuiltinRow kNetworkRows[] = {
    {"network_create_socket", 1, NetworkCreateSocket},
    {"network_create_socket_ext", 2, NetworkCreateSocketExt},
    {"network_create_server", 3, NetworkCreateServer},
    {"network_create_server_raw", 3, NetworkCreateServerRaw},
    {"network_connect", 3, NetworkConnect},
    {"network_connect_raw", 3, NetworkConnectRaw},
    {"network_connect_async", 3, NetworkConnectAsync},
    {"network_connect_raw_async", 3, NetworkConnectRawAsync},
    {"network_send_packet", 3, NetworkSendPacket},
    {"network_send_raw", 3, NetworkSendRaw},
    {"network_send_broadcast", 4, NetworkSendBroadcast},
    {"network_send_udp", 5, NetworkSendUdp},
    {"network_send_udp_raw", 5, NetworkSendUdpRaw},
    {"network_resolve", 1, NetworkResolve},
    {"network_destroy", 1, NetworkDestroy},
    {"network_set_timeout", 3, NetworkSetTimeout},
    {"network_set_config", -1, NetworkSetConfig},
};

}  // namespace

bool RefusedInLiveWallpaper(const char* p_builtin) {
  // The caller must return at once on true, as the error has been reported; r_result is not
  // touched.
  if (!host::GetHostOptions().wallpaper) return false;
  script::ReportRuntimeError("Error :: %s invalid in a Live Wallpaper\n", p_builtin);
  return true;
}

void RegisterNetworkBuiltins() {
  // The slots live in the owner's state, so without an owner there is nothing to reach or free.
  if (NetSystem::Exists()) FreeAllSocketSlots();
  for (const NetworkBuiltinRow& row : kNetworkRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace net
