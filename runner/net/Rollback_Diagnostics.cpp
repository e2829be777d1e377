// The rollback core's diagnostics: the environment switches, the log, the assertion, the pause for
// an attached debugger, and the snapshot checksum.
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <fstream>

#include "runner/data/Data.h"
#include "runner/net/Rollback_Core.h"
#include "runner/platform/Platform.h"

namespace net {

namespace {

constexpr size_t kEnvSwitchBytes = 1024;   // the longest switch text read
constexpr size_t kLogFileNameChars = 127;  // the longest log file name
constexpr size_t kAssertionTextChars = 1023;
constexpr size_t kChecksumBlockWords = 360;  // words between two folds

int32_t FoldSum(uint32_t p_sum) {
  return static_cast<int32_t>((p_sum & 0xFFFFu) + static_cast<uint32_t>(static_cast<int32_t>(p_sum) >> 16));
}

// The little-endian 16-bit word at p_at, sign-extended, as a two's-complement 32-bit pattern.
uint32_t SignedWord(const uint8_t* p_at) {
  const auto word = static_cast<int16_t>(p_at[0] | (p_at[1] << 8));
  return static_cast<uint32_t>(static_cast<int32_t>(word));
}

}  // namespace

bool EnvSwitchValue(std::string_view p_text) {
  // The leading decimal number, as the C library reads one: spaces, then a sign, then digits.
  size_t at = 0;
  while (at < p_text.size() && std::isspace(static_cast<unsigned char>(p_text[at]))) ++at;
  if (at < p_text.size() && (p_text[at] == '+' || p_text[at] == '-')) ++at;
  for (; at < p_text.size() && std::isdigit(static_cast<unsigned char>(p_text[at])); ++at)
    if (p_text[at] != '0') return true;
  constexpr std::string_view kTrue = "true";
  if (p_text.size() != kTrue.size()) return false;
  for (size_t i = 0; i < kTrue.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(p_text[i])) != kTrue[i]) return false;
  return true;
}

bool ReadEnvSwitch(const char* p_name) {
  const char* value = std::getenv(p_name);
  if (value == nullptr) return false;
  const std::string_view text(value);
  return EnvSwitchValue(text.substr(0, kEnvSwitchBytes - 1));
}

bool TracerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  constexpr std::string_view kKey = "TracerPid:";
  while (std::getline(status, line)) {
    if (line.compare(0, kKey.size(), kKey) != 0) continue;
    return std::atoi(line.c_str() + kKey.size()) != 0;
  }
  return false;
}

uint32_t SnapshotChecksum(std::span<const uint8_t> p_bytes) {
  // The sums are 32-bit two's-complement values; unsigned arithmetic keeps their wrapping defined.
  // A block's words add to sum1, and sum2 gains block x sum1 plus each word weighted by the words
  // from it to the block's end: the sums of adding word by word. The weighted sum is kept in
  // kLanes independent lanes (word i in lane i mod kLanes), each a running total and a total of
  // running totals, so that no word waits for the one before it and the loop runs on vector lanes.
  constexpr size_t kLanes = 8;
  uint32_t sum1 = 0xFFFF, sum2 = 0xFFFF;
  const uint8_t* at = p_bytes.data();
  size_t words = p_bytes.size() / 2;
  while (words > 0) {
    const size_t block = words < kChecksumBlockWords ? words : kChecksumBlockWords;
    words -= block;
    uint32_t lane_sum[kLanes] = {}, lane_weighted[kLanes] = {};
    const size_t grouped = block - block % kLanes;
    for (size_t i = 0; i < grouped; i += kLanes) {
      for (size_t l = 0; l < kLanes; ++l) {
        lane_sum[l] += SignedWord(at + 2 * (i + l));
        lane_weighted[l] += lane_sum[l];
      }
    }
    // Word kLanes*g + l of the grouped part weighs (block - grouped) + kLanes*(groups - g) - l.
    const auto rest = static_cast<uint32_t>(block - grouped);
    uint32_t plain = 0, weighted = 0;
    for (size_t l = 0; l < kLanes; ++l) {
      plain += lane_sum[l];
      weighted += uint32_t{kLanes} * lane_weighted[l] + (rest - static_cast<uint32_t>(l)) * lane_sum[l];
    }
    for (size_t i = grouped; i < block; ++i) {
      const uint32_t value = SignedWord(at + 2 * i);
      plain += value;
      weighted += value * static_cast<uint32_t>(block - i);
    }
    at += 2 * block;
    sum2 += static_cast<uint32_t>(block) * sum1 + weighted;
    sum1 += plain;
    sum1 = static_cast<uint32_t>(FoldSum(sum1));
    sum2 = static_cast<uint32_t>(FoldSum(sum2));
  }
  if (p_bytes.size() % 2 != 0) {
    sum1 += *at;
    sum2 += sum1;
  }
  sum1 = static_cast<uint32_t>(FoldSum(sum1));
  sum2 = static_cast<uint32_t>(FoldSum(sum2));
  return (sum2 << 16) | sum1;
}

// --- The assertion's neutral box ---------------------------------------------------------------

void StderrAssertionBox::Show(std::string_view p_caption, std::string_view p_text) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(p_caption.size()), p_caption.data(),
               static_cast<int>(p_text.size()), p_text.data());
  std::fflush(stderr);
}

// --- The log -------------------------------------------------------------------------------------

RollbackDiagnostics::~RollbackDiagnostics() {
  if (m_file != nullptr) std::fclose(m_file);
}

void RollbackDiagnostics::ReadSwitches() {
  if (m_switches_read) return;
  m_switches_read = true;
  m_enabled = ReadEnvSwitch(kLogSwitch);
  if (m_enabled) m_to_file = ReadEnvSwitch(kLogFileSwitch);  // read only when the log is on
}

bool RollbackDiagnostics::LogEnabled() {
  ReadSwitches();
  return m_enabled;
}

void RollbackDiagnostics::Log(const char* p_format, ...) {
  if (!LogEnabled()) return;
  if (m_to_file && m_file == nullptr) {
    char name[kLogFileNameChars + 1];
    std::snprintf(name, sizeof name, "log-%d.log", static_cast<int>(getpid()));
    m_file = std::fopen(name, "w");
  }
  const int64_t now_ms = platform::NowMicroseconds() / 1000;
  if (m_base_ms < 0) m_base_ms = now_ms;
  const int64_t since = now_ms - m_base_ms;
  std::FILE* out = m_file != nullptr ? m_file : stdout;
  std::fprintf(out, "%d.%03d : ", static_cast<int>(since / 1000), static_cast<int>(since % 1000));
  va_list arguments;
  va_start(arguments, p_format);
  std::vfprintf(out, p_format, arguments);
  va_end(arguments);
  std::fflush(out);
}

void RollbackDiagnostics::Assert(bool p_condition, const char* p_expression, const char* p_file, int p_line) {
  if (p_condition) return;
  char text[kAssertionTextChars + 1];
  std::snprintf(text, sizeof text, "Assertion: %s @ %s:%d (pid:%d)", p_expression, p_file, p_line,
                static_cast<int>(getpid()));
  Log("%s\n\n\n\n", text);
  m_box.Get().Show(kAssertionCaption, text);
  std::fflush(nullptr);
  // A failed assertion is a failure: the process ends with a non-zero code, at once, without
  // running the game's shut-down over a state the core no longer trusts. The run's temporary
  // folder, which holds none of that state, goes first.
  if (data::DataSystem::Exists()) data::DeleteTempDirectory();
  std::_Exit(kAssertionExitCode);
}

void RollbackDiagnostics::StopForDeveloper() {
  if (TracerAttached()) {
    std::raise(SIGTRAP);
    return;
  }
  platform::DebugConsole().Output(
      "Rollback: a determinism check failed; no debugger is attached, the game goes on.\n");
}

}  // namespace net
