#include "tools/debug_client/Debug_Client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

#include "runner/net/Packet_Frame.h"
#include "tools/wad/Wad_Bytecode.h"

namespace debug_client {

namespace {

constexpr uint32_t kMagic = net::kDebugPacketMagic;
constexpr uint32_t kHeaderWord = net::kDebugPacketHeaderWord;
constexpr uint32_t kTokenCommand = 0;
constexpr int32_t kHandshakeTimeoutMs = 10000;
constexpr size_t kMaxReplyBytes = 64u << 20;

uint32_t WordAt(const uint8_t* p_bytes) {
  return net::ReadWordLE(p_bytes);
}

// A wait's time limit counted in the time this process could run: the wait looks at the clock at
// least every kLookEveryMs, and each look counts at most kMostCountedMs of what passed since the
// one before. A process stopped (SIGSTOP) with its peer, as a shared machine's watcher does while
// it runs another suite, resumes with its limit barely used; a peer that never answers still
// runs the limit out.
class WaitLimit {
 public:
  static constexpr int32_t kLookEveryMs = 100;
  static constexpr int64_t kMostCountedMs = 2 * kLookEveryMs;

  explicit WaitLimit(int32_t p_limit_ms) : m_left_ms(p_limit_ms) {}
  // The milliseconds to wait before the next look (0 once the limit is used up).
  int32_t NextWaitMs() {
    const Clock::time_point now = Clock::now();
    const int64_t passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_looked).count();
    m_looked = now;
    m_left_ms -= std::min(passed, kMostCountedMs);
    return int32_t(std::clamp<int64_t>(m_left_ms, 0, kLookEveryMs));
  }

 private:
  using Clock = std::chrono::steady_clock;
  int64_t m_left_ms;
  Clock::time_point m_looked = Clock::now();
};

}  // namespace

std::optional<Session> ReadTokenFile(const std::string& p_path) {
  std::ifstream file(p_path);
  Session session;
  std::string port;
  if (!std::getline(file, session.token) || !std::getline(file, port) || session.token.empty())
    return std::nullopt;
  try {
    session.port = std::stoi(port);
  } catch (...) {
    return std::nullopt;
  }
  return session;
}

Payload& Payload::U32(uint32_t p_value) {
  for (int i = 0; i < 4; ++i) m_bytes.push_back(uint8_t(p_value >> (8 * i)));
  return *this;
}
Payload& Payload::U64(uint64_t p_value) {
  for (int i = 0; i < 8; ++i) m_bytes.push_back(uint8_t(p_value >> (8 * i)));
  return *this;
}
Payload& Payload::F64(double p_value) {
  uint64_t bits;
  std::memcpy(&bits, &p_value, sizeof bits);
  return U64(bits);
}
Payload& Payload::String(const std::string& p_text) {
  U32(uint32_t(p_text.size() + 1));
  m_bytes.insert(m_bytes.end(), p_text.begin(), p_text.end());
  m_bytes.push_back(0);
  return *this;
}
Payload& Payload::Bytes(const std::vector<uint8_t>& p_bytes) {
  m_bytes.insert(m_bytes.end(), p_bytes.begin(), p_bytes.end());
  return *this;
}

bool ReplyReader::Take(void* r_out, size_t p_count) {
  if (m_failed || p_count > m_bytes.size() - std::min(m_at, m_bytes.size())) {
    m_failed = true;
    std::memset(r_out, 0, p_count);
    return false;
  }
  std::memcpy(r_out, m_bytes.data() + m_at, p_count);
  m_at += p_count;
  return true;
}
uint16_t ReplyReader::U16() {
  uint8_t bytes[2];
  Take(bytes, sizeof bytes);
  return uint16_t(bytes[0] | bytes[1] << 8);
}
uint32_t ReplyReader::U32() {
  uint8_t bytes[4];
  Take(bytes, sizeof bytes);
  return WordAt(bytes);
}
uint64_t ReplyReader::U64() {
  const uint64_t low = U32();
  return low | uint64_t(U32()) << 32;
}
float ReplyReader::F32() {
  const uint32_t bits = U32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
double ReplyReader::F64() {
  const uint64_t bits = U64();
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
std::string ReplyReader::String() {
  const uint32_t length = U32();
  if (length == 0) {
    m_failed = true;
    return {};
  }
  const std::vector<uint8_t> bytes = Bytes(length);
  if (m_failed || bytes.back() != 0) {
    m_failed = true;
    return {};
  }
  return std::string(bytes.begin(), bytes.end() - 1);
}
std::vector<uint8_t> ReplyReader::Bytes(size_t p_count) {
  std::vector<uint8_t> bytes(p_count);
  if (!Take(bytes.data(), p_count)) bytes.clear();
  return bytes;
}
ReplyReader::Value ReplyReader::ReadValue() {
  Value value;
  value.kind = U32();
  switch (value.kind & 0x0FFFFFFFu) {
    case 0:
    case 13:
      value.real = F64();
      break;
    case 1:
      value.text = String();
      break;
    case 2:
    case 3:
    case 10:
    case 15:
      value.word = U64();
      break;
    case 6:
      value.word = U64();
      value.object_kind = S32();
      break;
    case 7:
      value.word = uint64_t(int64_t(S32()));
      value.real = double(int32_t(value.word));
      break;
    default:
      break;
  }
  return value;
}
bool ReplyReader::SkipPastTag(uint32_t p_tag) {
  for (size_t at = m_at; at + 4 <= m_bytes.size(); ++at) {
    if (WordAt(m_bytes.data() + at) != p_tag) continue;
    m_at = at + 4;
    return true;
  }
  return false;
}

std::optional<Expression> AssembleExpression(const std::string& p_text, bool p_condition) {
  const wad::AssembledProgram program = wad::Assemble(".code expression\n" + p_text + "\n.end\n");
  if (!program.Ok() || program.blocks.empty()) return std::nullopt;
  const wad::CodeDesc& block = program.blocks.front();
  Expression expression;
  expression.name = p_text;
  expression.code = block.bytecode;
  for (const wad::CodeUse& use : block.uses) {
    switch (use.kind) {
      case wad::CodeUseKind::Variable:
        expression.variables.push_back({use.name, {{0, use.offset}}});
        break;
      case wad::CodeUseKind::Function:
        expression.functions.push_back({use.name, {p_condition ? use.offset : use.offset + 4}});
        break;
      case wad::CodeUseKind::String:
        expression.string_operands.push_back(use.offset + 4);
        expression.strings.push_back(use.name);
        break;
    }
  }
  return expression;
}

Payload& Payload::Blob(const Expression& p_expression) {
  String(p_expression.name);
  U32(uint32_t(p_expression.code.size()));
  Bytes(p_expression.code);
  U32(uint32_t(p_expression.variables.size()));
  for (const auto& [name, uses] : p_expression.variables) {
    String(name);
    U32(uint32_t(uses.size()));
    for (const auto& [kind, place] : uses) S32(kind).U32(place);
  }
  U32(uint32_t(p_expression.functions.size()));
  for (const auto& [name, places] : p_expression.functions) {
    String(name);
    U32(uint32_t(places.size()));
    for (uint32_t place : places) U32(place);
  }
  U32(uint32_t(p_expression.strings.size()));
  for (const std::string& text : p_expression.strings) String(text);
  U32(uint32_t(p_expression.string_operands.size()));
  for (uint32_t place : p_expression.string_operands) U32(place);
  return *this;
}

Client::~Client() {
  Close();
}

void Client::Close() {
  if (m_handle >= 0) close(m_handle);
  m_handle = -1;
}

bool Client::ReadExactly(uint8_t* r_bytes, size_t p_count, int32_t p_timeout_ms) {
  WaitLimit limit(p_timeout_ms);
  size_t got = 0;
  while (got < p_count) {
    const int32_t wait_ms = limit.NextWaitMs();
    if (wait_ms <= 0) return false;
    pollfd polled{m_handle, POLLIN, 0};
    if (poll(&polled, 1, wait_ms) <= 0) continue;
    const ssize_t read_now = recv(m_handle, r_bytes + got, p_count - got, 0);
    if (read_now <= 0) return false;
    got += size_t(read_now);
  }
  return true;
}

bool Client::Connect(int32_t p_port) {
  Close();
  m_handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_handle < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(p_port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  uint8_t greeting[net::kHandshakeGreetingSize];
  if (!ReadExactly(greeting, sizeof greeting, kHandshakeTimeoutMs) ||
      std::memcmp(greeting, net::kHandshakeGreeting, sizeof greeting) != 0)
    return false;
  uint8_t answer[net::kHandshakeAnswerSize];
  net::WriteHandshakeAnswer(answer);
  if (!SendRaw(std::vector<uint8_t>(answer, answer + sizeof answer))) return false;
  uint8_t reply[net::kHandshakeReplySize];
  return ReadExactly(reply, sizeof reply, kHandshakeTimeoutMs) && WordAt(reply) == net::kHandshakeReplyWord1;
}

bool Client::SendRaw(const std::vector<uint8_t>& p_bytes) {
  size_t sent = 0;
  while (sent < p_bytes.size()) {
    const ssize_t now = send(m_handle, p_bytes.data() + sent, p_bytes.size() - sent, MSG_NOSIGNAL);
    if (now <= 0) return false;
    sent += size_t(now);
  }
  return true;
}

bool Client::Send(uint32_t p_command, const Payload& p_payload) {
  Payload packet;
  packet.U32(kMagic).U32(kHeaderWord).U32(uint32_t(16 + p_payload.Data().size())).U32(p_command);
  packet.Bytes(p_payload.Data());
  return SendRaw(packet.Data());
}

bool Client::SendToken(const std::string& p_token) {
  return Send(kTokenCommand, Payload().String(p_token));
}

std::optional<std::vector<uint8_t>> Client::Reply(int32_t p_timeout_ms) {
  std::vector<uint8_t> packet(8);
  if (!ReadExactly(packet.data(), 8, p_timeout_ms) || WordAt(packet.data()) != kMagic) return std::nullopt;
  const uint32_t size = WordAt(packet.data() + 4);
  if (size < 8 || size > kMaxReplyBytes) return std::nullopt;
  packet.resize(size);
  if (!ReadExactly(packet.data() + 8, size - 8, p_timeout_ms)) return std::nullopt;
  return packet;
}

bool Client::ClosedByPeer(int32_t p_timeout_ms) {
  WaitLimit limit(p_timeout_ms);
  uint8_t byte;
  for (int32_t wait_ms = limit.NextWaitMs(); wait_ms > 0; wait_ms = limit.NextWaitMs()) {
    pollfd polled{m_handle, POLLIN, 0};
    if (poll(&polled, 1, wait_ms) <= 0) continue;
    const ssize_t got = recv(m_handle, &byte, 1, 0);
    if (got <= 0) return true;
  }
  return false;
}

}  // namespace debug_client
