// The capture of what runtime errors print while a test's body runs.
#include "tests/script/Value_Test_Support.h"

namespace script::testing_support {

std::string CapturedOutput(const std::function<void()>& p_body) {
  // The header names the event the context holds when no handler runs, as the installed names
  // give it.
  const ErrorContext& where = GetErrorContext();
  const char* event = InstanceDirectory().EventName(where.event_type, where.event_subtype);
  const std::string header = std::string("ERROR!!! :: ERROR in action number 1\nof ") +
                             (event ? event : "<Unknown Event>") + " for object <undefined>:\n";
  std::string output;
  {
    ::testing_support::ShowEveryError show;
    ::testing::internal::CaptureStdout();
    p_body();
    output = ::testing::internal::GetCapturedStdout();
  }
  // Each shown error is "ERROR!!! :: " + header + message + "\n" (the long message) + "\n".
  std::string reduced;
  size_t at = 0;
  while (at < output.size()) {
    size_t found = output.find(header, at);
    if (found == std::string::npos) {
      reduced += output.substr(at);
      break;
    }
    reduced += output.substr(at, found - at) + "ERROR!!! :: ";
    size_t next = output.find(header, found + header.size());
    std::string block = output.substr(
        found + header.size(), (next == std::string::npos ? output.size() : next) - found - header.size());
    if (block.size() >= 2 && block.compare(block.size() - 2, 2, "\n\n") == 0) block.pop_back();
    reduced += block;
    at = next == std::string::npos ? output.size() : next;
  }
  return reduced;
}

}  // namespace script::testing_support
