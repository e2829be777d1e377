#pragma once
// A whole file's bytes for the tests that read one (fonts, recorded sounds): one read of the file's
// size. A stream iterator's character-by-character copy, unoptimised and instrumented in the
// sanitizer build, cost about half a second for each font face a game test loaded.
//
// Threads: any; no state.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The bytes of the file at p_path in *out_bytes; false (and *out_bytes empty) when it cannot be
// opened or read. An empty file reads as true with no bytes. Its type is the font table's file
// reader's, so a test can hand it to the table as it is.
bool ReadFileBytes(const std::string& p_path, std::vector<uint8_t>* out_bytes);

}  // namespace testing_support
