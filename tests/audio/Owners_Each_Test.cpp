// Every test of this program runs with an audio owner of its own (tests/support/Owner_Listener.h).
#include "runner/audio/Audio.h"
#include "tests/support/Owner_Listener.h"

namespace {
const bool g_owners = testing_support::AddOwnersForEachTest<audio::AudioLibrary>();
}  // namespace
