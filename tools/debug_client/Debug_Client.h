#pragma once
// A small debugger client for the runner's debugger link: it connects to 127.0.0.1, answers the
// server's handshake, sends the session's token from the token file, then sends command packets
// and reads their replies. The tests drive a real runner with it; debugclient (the command-line
// tool beside it) uses it by hand.
//
// Packets to the runner: magic 0xBE11C0DE, 44, the total size, the command, the payload. Replies:
// magic, total size, the command, the payload (the debug-information reply has no command word).
//
// Threads: one thread per client.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace debug_client {

// The commands of the link, and the step modes of kStep.
namespace commands {
inline constexpr uint32_t kStatus = 1;
inline constexpr uint32_t kGameData = 2;
inline constexpr uint32_t kPause = 3;
inline constexpr uint32_t kResume = 4;
inline constexpr uint32_t kStep = 6;
inline constexpr uint32_t kInstances = 7;
inline constexpr uint32_t kStructs = 8;
inline constexpr uint32_t kSetBreakpoints = 9;
inline constexpr uint32_t kWatches = 10;
inline constexpr uint32_t kPausedState = 11;
inline constexpr uint32_t kArrays = 12;
inline constexpr uint32_t kDsContents = 13;
inline constexpr uint32_t kRestart = 14;
inline constexpr uint32_t kPicked = 15;
inline constexpr uint32_t kBuffers = 16;
inline constexpr uint32_t kSetDsValue = 17;
inline constexpr uint32_t kSurfaces = 18;
inline constexpr uint32_t kBatch = 19;
inline constexpr uint32_t kQuit = 20;
inline constexpr uint32_t kDebugInfo = 21;
inline constexpr uint32_t kFlexNodes = 22;
inline constexpr uint32_t kStepInto = 0;
inline constexpr uint32_t kStepOver = 1;
inline constexpr uint32_t kStepOut = 2;
}  // namespace commands

// What the runner wrote into its token file: the token and the port it listens on.
struct Session {
  std::string token;
  int32_t port = 0;
};
// The file's two lines, or none when it is missing or malformed.
[[nodiscard]] std::optional<Session> ReadTokenFile(const std::string& p_path);

// A compiled expression as the link takes it: its bytecode with the places of the variable and
// function references, its strings and the places of its string operands.
struct Expression {
  std::string name;
  std::vector<uint8_t> code;
  std::vector<std::pair<std::string, std::vector<std::pair<int32_t, uint32_t>>>> variables;  // {kind, place}
  std::vector<std::pair<std::string, std::vector<uint32_t>>> functions;
  std::vector<std::string> strings;
  std::vector<uint32_t> string_operands;
};
// Assembles the text (the runner's listing form, e.g. "push.v $count$ global\nret.v") into an
// expression: a watch (p_condition false) or a breakpoint condition, whose function references
// are placed one word apart. None when the text does not assemble.
[[nodiscard]] std::optional<Expression> AssembleExpression(const std::string& p_text, bool p_condition);

// The little-endian payload of a packet.
class Payload {
 public:
  Payload& U32(uint32_t p_value);
  Payload& S32(int32_t p_value) { return U32(uint32_t(p_value)); }
  Payload& U64(uint64_t p_value);
  Payload& F64(double p_value);
  // A string: its length plus one, the text and its NUL.
  Payload& String(const std::string& p_text);
  Payload& Bytes(const std::vector<uint8_t>& p_bytes);
  Payload& Blob(const Expression& p_expression);
  [[nodiscard]] const std::vector<uint8_t>& Data() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

// Reads a reply's little-endian words in order. A read past the end gives 0 (an empty string)
// and marks the reader failed, so a test checks Failed() once after its reads.
class ReplyReader {
 public:
  ReplyReader(const std::vector<uint8_t>& p_bytes, size_t p_at) : m_bytes(p_bytes), m_at(p_at) {}
  uint16_t U16();
  uint32_t U32();
  int32_t S32() { return int32_t(U32()); }
  uint64_t U64();
  float F32();
  double F64();
  // A string: its length plus one, the text and its NUL.
  std::string String();
  std::vector<uint8_t> Bytes(size_t p_count);
  // One value's encoding: its kind word, then a real (kinds 0 and 13), a string (1), a 64-bit
  // word (2, 3, 10, 15), an object's address and kind (6) or an int32 (7); other kinds have none.
  struct Value {
    uint32_t kind = 0;
    double real = 0;
    uint64_t word = 0;  // and an int32's value
    std::string text;
    int32_t object_kind = 0;
  };
  Value ReadValue();
  // Moves to just after the next occurrence of the 32-bit tag (a section's); false when none.
  bool SkipPastTag(uint32_t p_tag);
  [[nodiscard]] size_t At() const { return m_at; }
  [[nodiscard]] bool Failed() const { return m_failed; }

 private:
  bool Take(void* r_out, size_t p_count);
  const std::vector<uint8_t>& m_bytes;
  size_t m_at;
  bool m_failed = false;
};

class Client {
 public:
  Client() = default;
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Connects and answers the handshake; false when either fails.
  [[nodiscard]] bool Connect(int32_t p_port);
  // The first packet: the token.
  [[nodiscard]] bool SendToken(const std::string& p_token);
  [[nodiscard]] bool Send(uint32_t p_command, const Payload& p_payload = Payload());
  // Raw bytes as they stand (hostile packets).
  [[nodiscard]] bool SendRaw(const std::vector<uint8_t>& p_bytes);
  // The next reply packet whole (header included), or none when the connection closed or
  // nothing came within p_timeout_ms. The time limits of these waits leave out the time this
  // process was stopped (SIGSTOP).
  [[nodiscard]] std::optional<std::vector<uint8_t>> Reply(int32_t p_timeout_ms);
  // True when the runner closed the connection within p_timeout_ms.
  [[nodiscard]] bool ClosedByPeer(int32_t p_timeout_ms);
  void Close();

 private:
  bool ReadExactly(uint8_t* r_bytes, size_t p_count, int32_t p_timeout_ms);
  int m_handle = -1;
};

}  // namespace debug_client
