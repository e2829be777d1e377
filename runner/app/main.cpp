// The runner executable.

#include "runner/app/App_Main.h"

int main(int argc, char** argv) {
  return app::RunnerMain(argc, argv);
}
