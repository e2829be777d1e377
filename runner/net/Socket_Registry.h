#pragma once
// The socket registry: 1024 slots whose index is the socket or server id scripts hold, the
// once-a-frame network poll that drives every socket and server, and the Networking events
// (asynchronous event 68) that report connections, disconnections, data and connect results.
//
// Invariants: a slot in use holds exactly one of a script socket, a server, or a socket accepted
// by a server (with that server as its owner); freeing a server frees every client it holds,
// without disconnect events.
//
// Threads: main thread, under "SocketMutex" (re-entrant), which every operation here takes.

#include <cstdint>

#include "runner/net/Socket_Class.h"
#include "runner/platform/Platform.h"

namespace net {

class vvServer;
struct SocketSlot;

inline constexpr int32_t kAsyncSubtypeNetworking = 68;

// Networking event types ("type" of the event's map).
enum class NetworkEventType : int32_t { Connect = 1, Disconnect = 2, Data = 3, NonBlockingConnect = 4 };

[[nodiscard]] platform::Mutex& SocketMutex();
// Starts the socket layer once (the interface watch); every path that needs it calls this.
void StartSocketLayer();

// The lowest free slot, marked in use with nothing in it, or -1 when all are taken.
[[nodiscard]] int32_t AllocSocketSlot();
// The slot of p_id when it is in use, else null.
[[nodiscard]] SocketSlot* SlotOf(int32_t p_id);
// Frees the slot that holds p_socket: its slot, or -1 when none holds it.
int32_t FreeSocket(vvSocket* p_socket);
// Frees slot p_id ("FreeSocket: Specified socket %d invalid" outside 0-1023).
void FreeSocket(int32_t p_id);
// Frees every slot (the game's end).
void FreeAllSocketSlots();
// The datagram send of network_send_udp (p_framed) and network_send_udp_raw on socket or server
// p_socket: reliable when framed on a script socket with reliable datagrams on. The bytes sent
// (the payload size for a reliable send), -1 for an id that is neither, or the socket layer's
// negative result.
[[nodiscard]] int64_t SendUDP(int32_t p_socket, const char* p_host, int32_t p_port, const uint8_t* p_data,
                              uint32_t p_size, bool p_framed);
// Polls every server once (a synchronous connect waiting for a server of the same program).
void PollServers();

void PostServerConnectionEvent(int32_t p_server, int32_t p_client, int32_t p_port, int32_t p_other_port,
                               const char* p_address, bool p_connected);
// A data event for socket or server p_id with buffer p_buffer (which the event then owns);
// p_message_type -1 for none.
void PostNetworkDataEvent(int32_t p_id, int32_t p_buffer, uint32_t p_size, int32_t p_message_type);
void PostConnectResultEvent(int32_t p_id, bool p_succeeded);

}  // namespace net
