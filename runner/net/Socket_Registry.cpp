// The socket registry, the frame's network poll and the Networking events.
#include "runner/net/Socket_Registry.h"

#include "runner/data/Data.h"
#include "runner/net/Net_State.h"
#include "runner/net/Rely_Datagram.h"
#include "runner/net/Socket_Server.h"
#include "runner/platform/Platform.h"

namespace net {

namespace {

bool ValidId(int32_t p_id) {
  return p_id >= 0 && p_id < kSocketSlots;
}

// Empties a slot in use: a server first frees every client it accepted (their slots too), then
// goes; a socket leaves its server's set and goes.
void Release(SocketSlot& r_slot) {
  // Cleared first, so SlotOf already finds nothing under this id while the teardown runs.
  r_slot.in_use = false;
  // The server is moved into a local and lives until the end of this block. Its clients hold its
  // plain address as owner, so they must all go before it is destroyed.
  if (std::unique_ptr<vvServer> server = std::move(r_slot.server)) {
    for (SocketSlot& client : Net().slots) {
      if (!client.in_use || client.owner != server.get()) continue;
      (void)server->RemoveClient(client.socket.get());
      client = SocketSlot();
    }
    server->Shutdown();
  }
  if (std::unique_ptr<vvSocket> socket = std::move(r_slot.socket)) {
    RelyForgetSocket(socket->id);
    // The owner forgets the client before the handle closes, so its set never holds a closed
    // socket.
    if (r_slot.owner) (void)r_slot.owner->RemoveClient(socket.get());
    socket->Close();
    socket->server_state = ServerSideState::Closed;
  }
  r_slot = SocketSlot();
}

// The ds_map of a Networking event, with the keys in their order.
int32_t EventMap(NetworkEventType p_type, std::initializer_list<std::pair<const char*, double>> p_numbers,
                 const char* p_address) {
  // The lock covers the building of the map only. Callers that add more keys take it again.
  platform::MutexLock lock(data::DsMutex());
  const char* type_key[] = {"type"};
  const double type_value[] = {double(int32_t(p_type))};
  const int32_t map = data::CreateDsMapFromPairs(1, type_key, type_value, nullptr);
  for (const auto& [key, value] : p_numbers) (void)data::DsMapAddReal(map, key, value);
  if (p_address) (void)data::DsMapAddString(map, "ip", p_address);
  return map;
}

}  // namespace

platform::Mutex& SocketMutex() {
  return Net().socket_mutex;
}

void StartSocketLayer() {
  NetState& state = Net();
  // Later calls do nothing, so the interface list is created only once.
  if (state.started) return;
  state.started = true;
  state.interfaces.emplace();
}

// Claims the lowest free slot, or returns -1 when all are taken. in_use is set under the lock so
// that no other thread gets the same slot; the caller fills in the socket or server afterwards.
int32_t AllocSocketSlot() {
  platform::MutexLock lock(SocketMutex());
  for (int32_t i = 0; i < kSocketSlots; ++i) {
    SocketSlot& slot = Net().slots[size_t(i)];
    if (slot.in_use) continue;
    slot = SocketSlot();
    slot.in_use = true;
    return i;
  }
  return -1;
}

// Takes no lock itself. The pointer is good only until the slot is released, so callers that need
// it to last hold SocketMutex.
SocketSlot* SlotOf(int32_t p_id) {
  if (!ValidId(p_id)) return nullptr;
  SocketSlot& slot = Net().slots[size_t(p_id)];
  return slot.in_use ? &slot : nullptr;
}

// Searches by address and returns the slot it emptied, or -1 if no slot in use holds this socket.
int32_t FreeSocket(vvSocket* p_socket) {
  platform::MutexLock lock(SocketMutex());
  for (int32_t i = 0; i < kSocketSlots; ++i) {
    SocketSlot& slot = Net().slots[size_t(i)];
    if (slot.in_use && slot.socket.get() == p_socket) {
      Release(slot);
      return i;
    }
  }
  return -1;
}

void FreeSocket(int32_t p_id) {
  if (!ValidId(p_id)) {
    platform::DebugConsole().OutputError("FreeSocket: Specified socket %d invalid\n", p_id);
    return;
  }
  platform::MutexLock lock(SocketMutex());
  // An id in range whose slot is empty is ignored without a message, so freeing twice does no harm
  // while the slot has not been claimed again.
  if (SocketSlot* slot = SlotOf(p_id)) Release(*slot);
}

void FreeAllSocketSlots() {
  for (SocketSlot& slot : Net().slots) {
    platform::MutexLock lock(SocketMutex());
    // Releasing a server empties its clients' slots too; the loop then passes over those it has
    // yet to reach.
    if (slot.in_use) Release(slot);
  }
}

int64_t SendUDP(int32_t p_socket, const char* p_host, int32_t p_port, const uint8_t* p_data, uint32_t p_size,
                bool p_framed) {
  platform::MutexLock lock(SocketMutex());
  SocketSlot* slot = SlotOf(p_socket);
  if (!slot) return -1;
  // Only framed data from a reliable socket that no server owns takes the reliable path. Raw sends
  // from the same socket go out as plain datagrams.
  if (slot->socket && !slot->owner && slot->socket->reliable && p_framed)
    return RelySend(p_socket, p_host, p_port, p_data, p_size);
  // A server has no socket in its slot, so its listening socket does the sending.
  vvSocket* target = slot->socket   ? slot->socket.get()
                     : slot->server ? slot->server->ListeningSocket()
                                    : nullptr;
  if (!target) return -1;
  return target->SendDatagram(p_host, p_port, p_data, p_size, p_framed);
}

// Also called from the wait loops in ConnectWrap, where the frame's own poll cannot run.
void PollServers() {
  platform::MutexLock lock(SocketMutex());
  for (SocketSlot& slot : Net().slots)
    if (slot.in_use && slot.server) slot.server->Poll();
}

void NetworkPoll() {
  if (!NetSystem::Exists()) return;
  NetState& state = Net();
  // The order matters: interfaces exists only once the layer has started.
  const bool changed = state.started && state.interfaces->Refresh();
  const std::set<uint32_t> none;
  const std::set<uint32_t>& interfaces = state.started ? state.interfaces->LinkLocalInterfaces() : none;
  platform::MutexLock lock(SocketMutex());
  for (int32_t i = 0; i < kSocketSlots; ++i) {
    // Looked up afresh for each index, since work on an earlier slot may have emptied this one.
    SocketSlot* slot = SlotOf(i);
    if (!slot) continue;
    if (slot->server) {
      vvSocket* listener = slot->server->ListeningSocket();
      if (changed && listener && listener->multicast) listener->UpdateMulticastGroups(interfaces);
      slot->server->Poll();
      continue;
    }
    vvSocket* socket = slot->socket.get();
    if (!socket) continue;
    if (changed && socket->multicast) socket->UpdateMulticastGroups(interfaces);
    // Comes before the pending test, so a socket that finishes connecting now can be read in the
    // same frame.
    socket->UpdateConnecting();
    // Clients accepted by a server are not read here: with a null server their packets would
    // become events without passing through ProcessData.
    if (slot->owner || socket->receive_buffer.empty() || socket->IsConnectPending()) continue;
    if (IsStreamKind(socket->kind))
      (void)socket->ReadStream(nullptr);
    else
      socket->ReadDatagrams();
    // Closing waits until the read has returned. The handle test keeps a refused socket from being
    // closed again each frame.
    if (socket->IsRefused() && socket->handle >= 0) socket->Close();
  }
  RelyTimers();
}

void PostServerConnectionEvent(int32_t p_server, int32_t p_client, int32_t p_port, int32_t p_other_port,
                               const char* p_address, bool p_connected) {
  const int32_t map = EventMap(
      p_connected ? NetworkEventType::Connect : NetworkEventType::Disconnect,
      {{"id", p_server}, {"socket", p_client}, {"port", p_port}, {"other_port", p_other_port}}, p_address);
  (void)data::PostAsyncEvent(map, kAsyncSubtypeNetworking);
}

void PostNetworkDataEvent(int32_t p_id, int32_t p_buffer, uint32_t p_size, int32_t p_message_type) {
  const SocketSlot* slot = SlotOf(p_id);
  const vvSocket* source = nullptr;
  // For a server slot the ip and port of the event come from its listening socket, where the last
  // sender was stored.
  if (slot) source = slot->server ? slot->server->ListeningSocket() : slot->socket.get();
  const int32_t map = EventMap(NetworkEventType::Data, {{"id", p_id}, {"size", double(p_size)}}, nullptr);
  {
    // This block ends the lock before the event is posted with its buffer.
    platform::MutexLock lock(data::DsMutex());
    if (slot && slot->owner) (void)data::DsMapAddReal(map, "server", slot->owner->Id());
    script::RValue buffer;
    data::InitBufferRef(&buffer, p_buffer);
    data::DsMapAddValue(map, "buffer", buffer);
    (void)data::DsMapAddString(map, "ip", source ? source->address_text.c_str() : "");
    (void)data::DsMapAddReal(map, "port", source ? source->port : 0);
    if (p_message_type >= 0) (void)data::DsMapAddReal(map, "message_type", p_message_type);
  }
  data::PostAsyncEventWithBuffer(map, p_buffer, kAsyncSubtypeNetworking);
}

void PostConnectResultEvent(int32_t p_id, bool p_succeeded) {
  // The slot outlives a failed connect, as UpdateConnecting closes the socket without freeing it,
  // so the event can still name the address and port that were tried.
  const SocketSlot* slot = SlotOf(p_id);
  const vvSocket* socket = slot ? slot->socket.get() : nullptr;
  const int32_t map = EventMap(NetworkEventType::NonBlockingConnect,
                               {{"socket", p_id}, {"id", p_id}, {"succeeded", p_succeeded ? 1 : 0}}, nullptr);
  platform::MutexLock lock(data::DsMutex());
  (void)data::DsMapAddString(map, "ip", socket ? socket->address_text.c_str() : "");
  (void)data::DsMapAddReal(map, "port", socket ? socket->port : 0);
  (void)data::PostAsyncEvent(map, kAsyncSubtypeNetworking);
}

}  // namespace net
