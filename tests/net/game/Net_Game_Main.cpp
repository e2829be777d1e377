// A runner carrying the network tests' game, written with the facade: one object that plays a
// server or a client over one kind of connection, chosen by the globals the test sets (-global
// with -room): role ("server" or "client"), kind ("tcp", "raw", "ws", "udp" or "rely") and port.
// It prints every Networking event's map as one line, "EVENT <type> key=value ...", through the
// "$PRINT" built-in, so that the test reads the events of both runners from their output.
//
// A "sprites" client (kind "sprites", global url: an http server's address) adds sprites from
// downloads instead: sprite_add of /image.png (2 frames), sprite_add_ext of it, and sprite_add of
// /missing, printing each "Image Loaded" event ("IMAGE ...") with the sprite's width and frames,
// and ends its game after the third.
//
// The server echoes each packet as "echo:<text>" and ends its game when its client goes (stream
// kinds) or a while after its echo (datagram kinds); the client sends "hello" once connected (or
// at once for datagrams) and ends its game when the echo arrives.
//
// Code indices (the data file's CODE list): 0 Create, 1 Step, 2 the Networking event (Other 68),
// 3 the Image Loaded event (Other 60).

#include <string>

#include "game/tsl/Tsl.h"
#include "tests/support/Test_Game.h"

namespace {

using tsl::global;
using tsl::Value;

constexpr int kBufferGrow = 1;
constexpr int kBufferString = 11;
constexpr int kReliableOn = 2;
constexpr int kDatagramLinger = 120;  // frames a datagram server waits after its echo

constinit tsl::Variable v_role{"role"};
constinit tsl::Variable v_kind{"kind"};
constinit tsl::Variable v_port{"port"};
constinit tsl::Variable v_started{"started"};
constinit tsl::Variable v_socket{"socket"};
constinit tsl::Variable v_linger{"linger"};
constinit tsl::Variable v_async_load{"async_load"};
constinit tsl::Variable v_url{"url"};
constinit tsl::Variable v_images{"images"};
constinit tsl::Function f_print{"$PRINT"};
constinit tsl::Function f_variable_global_exists{"variable_global_exists"};
constinit tsl::Function f_ds_map_find_value{"ds_map_find_value"};
constinit tsl::Function f_ds_map_exists{"ds_map_exists"};
constinit tsl::Function f_buffer_create{"buffer_create"};
constinit tsl::Function f_buffer_write{"buffer_write"};
constinit tsl::Function f_buffer_read{"buffer_read"};
constinit tsl::Function f_buffer_tell{"buffer_tell"};
constinit tsl::Function f_buffer_delete{"buffer_delete"};
constinit tsl::Function f_game_end{"game_end"};
constinit tsl::Function f_network_create_server{"network_create_server"};
constinit tsl::Function f_network_create_server_raw{"network_create_server_raw"};
constinit tsl::Function f_network_create_socket{"network_create_socket"};
constinit tsl::Function f_network_create_socket_ext{"network_create_socket_ext"};
constinit tsl::Function f_network_connect_async{"network_connect_async"};
constinit tsl::Function f_network_connect_raw_async{"network_connect_raw_async"};
constinit tsl::Function f_network_send_packet{"network_send_packet"};
constinit tsl::Function f_network_send_raw{"network_send_raw"};
constinit tsl::Function f_network_send_udp{"network_send_udp"};
constinit tsl::Function f_network_set_config{"network_set_config"};
constinit tsl::Function f_network_destroy{"network_destroy"};
constinit tsl::Function f_sprite_add{"sprite_add"};
constinit tsl::Function f_sprite_add_ext{"sprite_add_ext"};
constinit tsl::Function f_sprite_get_width{"sprite_get_width"};
constinit tsl::Function f_sprite_get_number{"sprite_get_number"};
script::LinkName* g_variables[] = {v_role.Link(),   v_kind.Link(),   v_port.Link(),       v_started.Link(),
                                   v_socket.Link(), v_linger.Link(), v_async_load.Link(), v_url.Link(),
                                   v_images.Link(), nullptr};
script::LinkName* g_functions[] = {f_print.Link(),
                                   f_variable_global_exists.Link(),
                                   f_ds_map_find_value.Link(),
                                   f_ds_map_exists.Link(),
                                   f_buffer_create.Link(),
                                   f_buffer_write.Link(),
                                   f_buffer_read.Link(),
                                   f_buffer_tell.Link(),
                                   f_buffer_delete.Link(),
                                   f_game_end.Link(),
                                   f_network_create_server.Link(),
                                   f_network_create_server_raw.Link(),
                                   f_network_create_socket.Link(),
                                   f_network_create_socket_ext.Link(),
                                   f_network_connect_async.Link(),
                                   f_network_connect_raw_async.Link(),
                                   f_network_send_packet.Link(),
                                   f_network_send_raw.Link(),
                                   f_network_send_udp.Link(),
                                   f_network_set_config.Link(),
                                   f_network_destroy.Link(),
                                   f_sprite_add.Link(),
                                   f_sprite_add_ext.Link(),
                                   f_sprite_get_width.Link(),
                                   f_sprite_get_number.Link(),
                                   nullptr};

std::string Kind() {
  return Value(global[v_kind]).Text();
}

bool IsDatagram() {
  return Kind() == "udp" || Kind() == "rely";
}

int SocketKind() {
  if (IsDatagram()) return 1;
  return Kind() == "ws" ? 6 : 0;
}

// Sends p_text (with its terminator) on p_socket: a packet, raw bytes, or a datagram to p_host:p_port.
void SendText(const Value& p_socket, const std::string& p_text, const Value& p_host, const Value& p_port) {
  Value buffer = f_buffer_create(1, kBufferGrow, 1);
  f_buffer_write(buffer, kBufferString, p_text);
  const Value size = f_buffer_tell(buffer);
  if (IsDatagram())
    f_network_send_udp(p_socket, p_host, p_port, buffer, size);
  else if (Kind() == "raw")
    f_network_send_raw(p_socket, buffer, size);
  else
    f_network_send_packet(p_socket, buffer, size);
  f_buffer_delete(buffer);
}

// " key=value" of the event's map, or "" when the map has no such key.
std::string Entry(tsl::Holder& self, const char* p_key) {
  if (!f_ds_map_exists(self[v_async_load], p_key)) return "";
  return std::string(" ") + p_key + "=" + Value(f_ds_map_find_value(self[v_async_load], p_key)).Text();
}

void StartServer(tsl::Holder& self) {
  const int kind = SocketKind();
  if (Kind() == "rely") {
    self[v_socket] = f_network_create_socket_ext(kind, global[v_port]);
    f_network_set_config(kReliableOn, self[v_socket]);
  } else if (Kind() == "raw") {
    self[v_socket] = f_network_create_server_raw(kind, global[v_port], 4);
  } else {
    self[v_socket] = f_network_create_server(kind, global[v_port], 4);
  }
  f_print("LISTENING " + Value(self[v_socket]).Text());
}

void StartSprites(tsl::Holder& self) {
  const std::string url = Value(global[v_url]).Text();
  self[v_images] = 0;
  f_sprite_add(url + "/image.png", 2, false, false, 0, 0);
  f_sprite_add_ext(url + "/image.png", 2, 0, 0, true);
  f_sprite_add(url + "/missing", 1, false, false, 0, 0);
}

void StartClient(tsl::Holder& self) {
  if (Kind() == "sprites") return StartSprites(self);
  self[v_socket] = f_network_create_socket(SocketKind());
  if (IsDatagram()) {
    if (Kind() == "rely") f_network_set_config(kReliableOn, self[v_socket]);
    SendText(self[v_socket], "hello", "127.0.0.1", global[v_port]);
    return;
  }
  const Value address = Kind() == "ws" ? "ws://127.0.0.1" : "127.0.0.1";
  if (Kind() == "raw")
    f_network_connect_raw_async(self[v_socket], address, global[v_port]);
  else
    f_network_connect_async(self[v_socket], address, global[v_port]);
}

// Create: nothing has started.
void tsl_Object_o_net_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_net_Create_0);
  self[v_started] = false;
  self[v_linger] = -1;
}

// Step: once the test's globals are set, start the role; a datagram server ends a while after
// its echo.
void tsl_Object_o_net_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_net_Step_0);
  if (!self[v_started] && f_variable_global_exists("role")) {
    self[v_started] = true;
    if (Value(global[v_role]).Text() == "server")
      StartServer(self);
    else
      StartClient(self);
  }
  if (self[v_linger] > 0) {
    self[v_linger] -= 1;
    if (self[v_linger] == 0) f_game_end();
  }
}

// The Networking event: its map printed, then the role's answer.
void tsl_Object_o_net_Other_68(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_net_Other_68);
  const int type = Value(f_ds_map_find_value(self[v_async_load], "type")).Int();
  std::string line = "EVENT " + std::to_string(type);
  for (const char* key :
       {"id", "socket", "server", "size", "succeeded", "port", "other_port", "ip", "message_type"})
    line += Entry(self, key);
  std::string text;
  if (type == 3) {
    text = Value(f_buffer_read(f_ds_map_find_value(self[v_async_load], "buffer"), kBufferString)).Text();
    line += " text=" + text;
  }
  f_print(line);
  const bool server = Value(global[v_role]).Text() == "server";
  const Value from = f_ds_map_find_value(self[v_async_load], "id");
  if (server && type == 3) {
    SendText(from, "echo:" + text, f_ds_map_find_value(self[v_async_load], "ip"),
             f_ds_map_find_value(self[v_async_load], "port"));
    if (IsDatagram()) self[v_linger] = kDatagramLinger;
  } else if (server && type == 2) {
    f_game_end();
  } else if (!server && type == 4) {
    if (f_ds_map_find_value(self[v_async_load], "succeeded"))
      SendText(self[v_socket], "hello", "", 0);
    else
      f_game_end();
  } else if (!server && type == 3) {
    f_network_destroy(self[v_socket]);
    f_game_end();
  }
}

// The Image Loaded event: its map and the sprite it names; the third ends the game.
void tsl_Object_o_net_Other_60(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_net_Other_60);
  std::string line = "IMAGE";
  for (const char* key : {"filename", "id", "http_status", "status"}) line += Entry(self, key);
  const Value sprite = f_ds_map_find_value(self[v_async_load], "id");
  line += " width=" + Value(f_sprite_get_width(sprite)).Text() +
          " frames=" + Value(f_sprite_get_number(sprite)).Text();
  f_print(line);
  self[v_images] += 1;
  if (self[v_images] == 3) f_game_end();
}

script::CallSite g_sites[4] = {
    {"tsl_Object_o_net_Create_0", nullptr, tsl_Object_o_net_Create_0, nullptr},
    {"tsl_Object_o_net_Step_0", nullptr, tsl_Object_o_net_Step_0, nullptr},
    {"tsl_Object_o_net_Other_68", nullptr, tsl_Object_o_net_Other_68, nullptr},
    {"tsl_Object_o_net_Other_60", nullptr, tsl_Object_o_net_Other_60, nullptr},
};

constexpr testing_support::TestGameCode kGame{g_sites, g_variables, g_functions};

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunTestGame<kGame>(argc, argv);
}
