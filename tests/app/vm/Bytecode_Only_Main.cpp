// A runner carrying no compiled game: the code of the data file it runs is all bytecode, with no
// link record (Vm_Run_test.cpp).

#include "runner/app/App.h"

int main(int argc, char** argv) {
  return app::RunnerMain(argc, argv);
}
