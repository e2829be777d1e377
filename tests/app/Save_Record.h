#pragma once
// The save record of the saving test game (tests/app/saving/): "SAVE <process> <step> <length>\n",
// <length> copies of one letter (chosen by the step), "\nEND\n". Its length changes with every
// step, so a file cut short, or two records mixed, does not read back as a record.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace save_record {

struct Record {
  int64_t process = 0;
  int64_t step = 0;
};

inline int64_t LengthOf(int64_t p_step) {
  return 1024 + (p_step * 7919) % 60000;
}
inline char LetterOf(int64_t p_step) {
  return char('a' + p_step % 26);
}

inline std::string Make(int64_t p_process, int64_t p_step) {
  const int64_t length = LengthOf(p_step);
  std::string text = "SAVE " + std::to_string(p_process) + " " + std::to_string(p_step) + " " +
                     std::to_string(length) + "\n";
  text.append(size_t(length), LetterOf(p_step));
  return text + "\nEND\n";
}

// The record p_text holds, or none when it is not one whole record.
inline std::optional<Record> Read(const std::string& p_text) {
  long long process = 0, step = 0, length = 0;
  int header = 0;
  if (std::sscanf(p_text.c_str(), "SAVE %lld %lld %lld\n%n", &process, &step, &length, &header) != 3 ||
      header <= 0)
    return std::nullopt;
  if (length != LengthOf(step) || p_text.size() != size_t(header) + size_t(length) + 5) return std::nullopt;
  if (p_text.find_first_not_of(LetterOf(step), size_t(header)) != size_t(header) + size_t(length))
    return std::nullopt;
  if (p_text.compare(size_t(header) + size_t(length), 5, "\nEND\n") != 0) return std::nullopt;
  return Record{process, step};
}

}  // namespace save_record
