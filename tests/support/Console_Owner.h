#pragma once
// The test program's consoles' owner (made by tests/support/Test_Environment.cpp for the whole
// run) set aside while a `WithoutConsoleOwner` lives, for tests of what the consoles do before
// start-up and after shut-down; a new owner, at the defaults, is made when it goes. Main thread.

namespace testing_support {

class WithoutConsoleOwner {
 public:
  WithoutConsoleOwner();
  ~WithoutConsoleOwner();
  WithoutConsoleOwner(const WithoutConsoleOwner&) = delete;
  WithoutConsoleOwner& operator=(const WithoutConsoleOwner&) = delete;
};

}  // namespace testing_support
