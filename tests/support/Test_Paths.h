#pragma once
// The build's own paths that test programs need: the programs and data files they run or read,
// which lie in the checkout and its build tree. No compile carries them: the build writes each
// test program's paths into a text file beside it (`<program>.paths`, "name=value" lines, made by
// `runner_test_paths` in tests/CMakeLists.txt) and the program reads it as it starts, so every
// object of the tests is the same in every checkout and comes from the compiler cache there. A
// path the program was not given reads as a text naming it, which no file has, so a test using
// it fails saying which path is missing.
//
// Threads: set before main, then only read, from any thread.

namespace test_paths {

extern const char* const kRunner;            // the runner executable
extern const char* const kFrameGame;         // a runner carrying the frame's test game
extern const char* const kVmGame;            // a runner carrying the interpreter's test game
extern const char* const kBytecodeOnlyGame;  // a runner carrying no compiled game
extern const char* const kSequenceGame;      // a runner carrying the sequence test game
extern const char* const kPhysicsGame;       // a runner carrying the physics test game
extern const char* const kFacadeGame;        // a runner carrying the facade's test game
extern const char* const
    kTransitionGame;  // a runner carrying the game, its logo handing over with a chosen effect
extern const char* const kSavingGame;        // a runner carrying the game that saves in every step
extern const char* const kCycleGame;         // a runner carrying the game of the restart loop's cycles
extern const char* const kDemoData;          // the demo game's data file
extern const char* const kPlaythroughSteps;  // the playthrough's steps file
extern const char* const kWadtool;           // wadtool
extern const char* const kDemoWad;           // the demo data file's writer
extern const char* const kCmakeCommand;      // the cmake that configured the build
extern const char* const kNameTableGenerator;
extern const char* const kAssetGenerator;
extern const char* const kTestExtension;    // the host's test extension library
extern const char* const kAudioTestData;    // the folder of the audio tests' Ogg Vorbis files
extern const char* const kFuzzRegressions;  // the fuzz targets' saved inputs
extern const char* const kFuzzTargets;      // the list of fuzz targets
extern const char* const kNetGame;          // a runner carrying the network tests' game
extern const char* const kNetPeers;         // the folder of the network tests' peer scripts
extern const char* const kPeerPython;       // Debian's Python, whose websockets module the peers use
extern const char* const kOpenssl;          // openssl, which makes the tests' certificates
extern const char* const kFlexCases;        // the flexbox conformance cases
extern const char* const kRollbackGame;     // a runner carrying the rollback tests' game

}  // namespace test_paths
