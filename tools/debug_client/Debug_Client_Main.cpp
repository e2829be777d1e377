// debugclient TOKENFILE COMMAND [WORD...]: sends one command to a runner started with
// -debugger PORT TOKENFILE and prints the reply's bytes as hex (commands without a reply print
// nothing). Each WORD is a 32-bit number of the payload.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/debug_client/Debug_Client.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: debugclient TOKENFILE COMMAND [WORD...]\n");
    return 2;
  }
  const std::optional<debug_client::Session> session = debug_client::ReadTokenFile(argv[1]);
  if (!session) {
    std::fprintf(stderr, "debugclient: cannot read %s\n", argv[1]);
    return 1;
  }
  debug_client::Client client;
  if (!client.Connect(session->port) || !client.SendToken(session->token)) {
    std::fprintf(stderr, "debugclient: cannot connect to 127.0.0.1:%d\n", session->port);
    return 1;
  }
  debug_client::Payload payload;
  for (int i = 3; i < argc; ++i) payload.U32(uint32_t(std::strtoul(argv[i], nullptr, 0)));
  if (!client.Send(uint32_t(std::strtoul(argv[2], nullptr, 0)), payload)) return 1;
  constexpr int32_t kReplyWaitMs = 2000;
  if (const auto reply = client.Reply(kReplyWaitMs)) {
    for (size_t i = 0; i < reply->size(); ++i)
      std::printf("%02x%s", (*reply)[i], (i % 16 == 15) ? "\n" : " ");
    std::printf("\n");
  }
  return 0;
}
