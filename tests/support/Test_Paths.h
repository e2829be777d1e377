#pragma once
// The build's own paths that test programs need: the programs and data files they run or read,
// which lie in the checkout and its build tree. Each test program that uses some of them gets
// one generated source defining those (tests/CMakeLists.txt, `runner_test_paths`), so that no
// other source's compile carries a checkout's path and every other object is the same in every
// checkout (and comes from the compiler cache there). A program that names a path it was not
// given fails to link.
//
// Threads: constant texts, read from any thread.

namespace test_paths {

extern const char kRunner[];            // the runner executable
extern const char kFrameGame[];         // a runner carrying the frame's test game
extern const char kFacadeGame[];        // a runner carrying the facade's test game
extern const char kTransitionGame[];    // a runner carrying the game, its logo handing over with a chosen effect
extern const char kSavingGame[];        // a runner carrying the game that saves in every step
extern const char kDemoData[];          // the demo game's data file
extern const char kPlaythroughSteps[];  // the playthrough's steps file
extern const char kWadtool[];           // wadtool
extern const char kDemoWad[];           // the demo data file's writer
extern const char kCmakeCommand[];      // the cmake that configured the build
extern const char kNameTableGenerator[];
extern const char kAssetGenerator[];
extern const char kTestExtension[];     // the host's test extension library
extern const char kAudioTestData[];     // the folder of the audio tests' Ogg Vorbis files
extern const char kFuzzRegressions[];   // the fuzz targets' saved inputs
extern const char kFuzzTargets[];       // the list of fuzz targets

}  // namespace test_paths
