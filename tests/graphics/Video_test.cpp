// The video player through its built-ins: clips made here by libavcodec, played on llvmpipe with
// the audio engine on the silent device; the frame shown at a time, the end and the loop, pause,
// seek, volume, the sound mixed, each container it opens, and files that are not videos.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>

#include "runner/audio/Audio.h"
#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/graphics/Video_Player.h"
#include "tests/graphics/Graphics_Builtin_Fixture.h"
#include "tests/graphics/Video_Clip.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/Temp_Folder.h"

namespace graphics_test {
namespace {

constexpr int64_t kClipFrameUs = 100000;  // one frame of a 10 fps clip

// Counted in nanoseconds, since Advance adds p_us * 1000: one 100000 us frame moves it by
// 100000000. The variable is static and so outlives a test, which is why SetUp puts it back to 0.
int64_t s_video_audio_clock = 0;
int64_t VideoAudioClock() {
  return s_video_audio_clock;
}

// Neither clock runs by itself here: the player gets its elapsed time from Advance and the audio
// engine reads s_video_audio_clock, so which frame is due depends on the steps a test takes and
// not on how fast the machine is.
class VideoTest : public GraphicsBuiltinTest {
 protected:
  void SetUp() override {
    GraphicsBuiltinTest::SetUp();
    // The roots lie in this test's temporary folder, so the clips written there are inside the
    // sandbox while a path such as /etc/hostname is outside it.
    data::SetSandboxRoots((m_files.Root() + "/").c_str(), (m_files.Root() + "/save/").c_str());
    s_video_audio_clock = 0;
    // The library is made before the engine, and TearDown takes them down the other way round: the
    // engine first, then the library.
    m_audio_library = std::make_unique<audio::AudioLibrary>();
    audio::AudioOptions options;
    options.silent_output = true;
    options.clock = &VideoAudioClock;
    options.mix_in_tick = true;
    options.record_path = m_files.Path("mix.wav");
    audio::AudioSystem::Create(options).Init();
    graphics::RegisterVideoBuiltins();
  }
  void TearDown() override {
    // The close is followed by one update while the audio engine still exists, the same pair the
    // tests use to let a close take effect.
    Call("video_close");
    graphics::VideoPlayerUpdate(0);
    audio::AudioSystem::Destroy();
    m_audio_library.reset();
    // Events still queued would otherwise turn up in the next test's VideoEvents.
    data::DiscardAsyncEvents();
    data::DestroyAllDataStructures();
    data::FreeAllBuffers();
    data::SetSandboxRoots("", "");
    GraphicsBuiltinTest::TearDown();
  }

  // The path comes back even if the clip could not be written: a function that returns a value
  // can't use ASSERT, so the failure is recorded here and the test runs on.
  std::string Clip(const char* p_name, const VideoClipDef& p_def = {}) {
    EXPECT_TRUE(WriteVideoClip(m_files.Path(p_name), p_def));
    return m_files.Path(p_name);
  }
  // The stream is a temporary that is closed at the end of its statement, so the file is complete
  // before the path is handed out.
  std::string WriteBytes(const char* p_name, const std::string& p_bytes) {
    std::ofstream(m_files.Path(p_name), std::ios::binary) << p_bytes;
    return m_files.Path(p_name);
  }

  // A frame: video_draw, then the player's update, the audio engine's tick after p_us.
  const RValue& Draw() { return Call("video_draw"); }
  // Advance(0) moves neither clock but still runs one update and one tick, which is how the tests
  // let a close or a new volume through without changing the frame that is due.
  void Advance(int64_t p_us) {
    graphics::VideoPlayerUpdate(p_us);
    s_video_audio_clock += p_us * 1000;
    audio::Audio_Tick();
  }
  // The index of the frame video_draw's surface holds.
  int32_t ShownFrame(const RValue& p_draw) {
    // ArrayElementAt takes a non-const pointer, hence the cast; the array is only read. Element 0
    // is the number First reads and element 1 the surface.
    const RValue* surface = script::ArrayElementAt(const_cast<RValue*>(&p_draw), 1);
    EXPECT_NE(surface, nullptr);
    if (surface == nullptr) return -1;
    // One pixel is enough, as a default clip's frame is one flat grey. The low byte of the word is
    // the red level that ClipFrameIndex turns back into an index.
    const uint32_t word = uint32_t(Real(Call("surface_getpixel", {*surface, Num(10), Num(10)})));
    return ClipFrameIndex(word & 0xFF);
  }
  // -99 is neither of the answers the tests expect (0 and -1), so a result without a first element
  // fails the comparison.
  static double First(const RValue& p_draw) {
    const RValue* first = script::ArrayElementAt(const_cast<RValue*>(&p_draw), 0);
    return first != nullptr ? first->val : -99;
  }
  // The "type" of every video event posted so far, in order.
  static std::vector<std::string> VideoEvents() {
    // Dispatching uses the events up: a second call lists only what was posted since the first,
    // and some tests call this just to empty the queue. The lambda captures nothing, so it reaches
    // the list through EventTypes().
    std::vector<std::string>& types = EventTypes();
    types.clear();
    data::DispatchAsyncEvents([](int32_t p_subtype) {
      if (p_subtype != graphics::kAsyncSubtypeVideo) return;
      data::CDS_Map* map = data::FindDsMapByIndex(data::AsyncLoadMap());
      RValue key;
      // The key holds its own copy of the text and has to be freed by hand below, whether or not
      // the entry is found.
      script::RValueInitStringCopy(&key, "type");
      if (data::DsMapEntry* entry = map != nullptr ? map->Find(key) : nullptr)
        EventTypes().push_back(entry->value.pString->Text());
      script::RValueFree(&key);
    });
    return types;
  }

  testing_support::TempFolder m_files;
  std::unique_ptr<audio::AudioLibrary> m_audio_library;

 private:
  static std::vector<std::string>& EventTypes() {
    static std::vector<std::string> types;
    return types;
  }
};

// Frame n is due from n * 100 ms on. The steps bring the clock to 100, 150, 200 and 500 ms, which
// gives frames 1, 1, 2 and 5; the half step shows that a frame stays until the next one is due.
TEST_F(VideoTest, TheFrameShownIsTheOneDueAtTheClock) {
  Call("video_open", {Str(Clip("clip.ogv").c_str())});
  EXPECT_EQ(VideoEvents(), std::vector<std::string>{"video_start"});
  EXPECT_EQ(Real(Call("video_get_status")), 2.0);
  EXPECT_NEAR(Real(Call("video_get_duration")), 1000.0, 1.0);
  const RValue& first = Draw();
  EXPECT_EQ(First(first), 0.0);
  EXPECT_EQ(ShownFrame(first), 0);
  EXPECT_EQ(Real(Call("surface_get_width", {*script::ArrayElementAt(const_cast<RValue*>(&first), 1)})), 64.0);
  struct Step {
    int64_t advance_us;
    int32_t frame;
  };
  for (const Step& step : {Step{kClipFrameUs, 1}, Step{kClipFrameUs / 2, 1}, Step{kClipFrameUs / 2, 2},
                           Step{3 * kClipFrameUs, 5}}) {
    Advance(step.advance_us);
    EXPECT_EQ(ShownFrame(Draw()), step.frame) << "after " << step.advance_us << " us more";
  }
  // The clock stands at 500 ms, but the position counts the shown frame as played: 500 + 100 =
  // 600.
  EXPECT_EQ(Real(Call("video_get_position")), 600.0) << "the end of frame 5";
}

// Each container the player opens, with a sound stream beside the frames in most.
TEST_F(VideoTest, EveryContainerThePlayerOpensShowsItsFramesInTurn) {
  struct Case {
    const char* file;
    VideoClipDef def;
  };
  // The WebM case sets 48000 Hz because Opus does not encode at 44100. The MP4 case is the one
  // without sound.
  const Case cases[] = {
      {"clip.mkv", {.container = "matroska"}},
      {"clip.webm", {.rate = 48000, .container = "webm", .video_codec = "libvpx", .audio_codec = "libopus"}},
      {"clip.mp4", {.tone = false, .container = "mp4", .video_codec = "mpeg4"}},
      {"clip.mov", {.container = "mov", .video_codec = "mpeg4", .audio_codec = "pcm_s16le"}},
      {"clip.avi", {.container = "avi", .video_codec = "mpeg4", .audio_codec = "pcm_s16le"}},
  };
  for (const Case& clip : cases) {
    Call("video_open", {Str(Clip(clip.file, clip.def).c_str())});
    EXPECT_EQ(Real(Call("video_get_status")), 2.0) << clip.file;
    EXPECT_EQ(ShownFrame(Draw()), 0) << clip.file;
    // 250 ms is the middle of frame 2, which lasts from 200 to 300 ms, so a shift of less than 50
    // ms either way still shows it.
    Advance(2 * kClipFrameUs + kClipFrameUs / 2);  // mid-frame: Opus's pre-skip moves the clock a little
    EXPECT_EQ(ShownFrame(Draw()), 2) << clip.file;
    // The player must be closed before the next case: opening while a video is open is refused
    // with a log line. The events are then emptied for the next case.
    Call("video_close");
    Advance(0);
    (void)VideoEvents();
  }
}

TEST_F(VideoTest, WithoutLoopTheEndClosesAndPostsVideoEndOnce) {
  Call("video_open", {Str(Clip("clip.ogv").c_str())});
  (void)VideoEvents();
  // Twelve steps make 1200 ms, past the end of the 1000 ms clip, so the further updates would show
  // a second video_end if one were posted.
  for (int32_t i = 0; i < 12; ++i) {
    (void)Draw();
    Advance(kClipFrameUs);
  }
  EXPECT_EQ(Real(Call("video_get_status")), 0.0);
  EXPECT_EQ(First(Draw()), -1.0) << "a closed player";
  EXPECT_EQ(VideoEvents(), std::vector<std::string>{"video_end"});
}

TEST_F(VideoTest, WithLoopTheClipStartsAgainWithoutVideoEnd) {
  Call("video_open", {Str(Clip("clip.ogv").c_str())});
  Call("video_enable_loop", {Num(1)});
  EXPECT_EQ(Real(Call("video_is_looping")), 1.0);
  std::vector<int32_t> shown;
  // Each round draws before it advances, so shown[i] is the frame at i * 100 ms, which is i modulo
  // 10: shown[10] is 0 and shown[22] is 2, in the third pass.
  for (int32_t i = 0; i < 23; ++i) {
    shown.push_back(ShownFrame(Draw()));
    Advance(kClipFrameUs);
  }
  EXPECT_EQ(Real(Call("video_get_status")), 2.0);
  EXPECT_EQ(VideoEvents(), std::vector<std::string>{"video_start"});
  EXPECT_EQ(shown[9], 9);
  EXPECT_EQ(shown[10], 0) << "the restart";
  EXPECT_EQ(shown[22], 2);
}

TEST_F(VideoTest, PauseHoldsTheFrameAndTheClockAndSeekMovesBoth) {
  Call("video_open", {Str(Clip("clip.ogv").c_str())});
  (void)Draw();
  Advance(2 * kClipFrameUs);
  EXPECT_EQ(ShownFrame(Draw()), 2);
  Call("video_pause");
  EXPECT_EQ(Real(Call("video_get_status")), 3.0);
  // Room for one default clip frame of 64 x 48 pixels at four bytes each. The read must report
  // nothing new while the player is paused.
  uint8_t pixels[64 * 48 * 4];
  EXPECT_EQ(graphics::GraphicsSystem::State().video.ReadFrame(pixels, 64, 48), graphics::kVideoNothingNew);
  // Had the clock run on through these 500 ms, the frame after the resume would be 8 (200 + 500 +
  // 100 ms) and not 3.
  Advance(5 * kClipFrameUs);
  const RValue& paused = Draw();
  EXPECT_EQ(First(paused), 0.0);
  EXPECT_EQ(ShownFrame(paused), 2);
  Call("video_resume");
  Advance(kClipFrameUs);
  EXPECT_EQ(ShownFrame(Draw()), 3) << "the clock stood still while paused";

  // Both seeks are drawn without an Advance between, so the new frame must be there at once. 700
  // ms is the start of frame 7; 100 ms is that of frame 1, where stopping at an earlier key frame
  // would show 0.
  Call("video_seek_to", {Num(700)});
  EXPECT_EQ(ShownFrame(Draw()), 7);
  Call("video_seek_to", {Num(100)});
  EXPECT_EQ(ShownFrame(Draw()), 1) << "back to a frame after a key frame";
}

TEST_F(VideoTest, TheToneIsMixedAndTheVolumeIsItsGain) {
  Call("video_open", {Str(Clip("tone.ogv", {.frames = 6}).c_str())});
  for (int32_t i = 0; i < 3; ++i) {
    (void)Draw();
    Advance(kClipFrameUs);
  }
  EXPECT_EQ(Real(Call("video_get_volume")), 1.0) << "the sound plays at gain 1";
  Call("video_set_volume", {Num(0.25)});
  Advance(0);
  EXPECT_EQ(Real(Call("video_get_volume")), 0.25);
  // With the three steps before, this makes 800 ms, past the end of the 600 ms clip.
  for (int32_t i = 0; i < 5; ++i) {
    (void)Draw();
    Advance(kClipFrameUs);
  }
  Call("video_close");
  Advance(0);
  // TearDown closes the video, updates the player and destroys the engine once more, so those
  // calls must also work when the engine is already gone.
  audio::AudioSystem::Destroy();  // writes the recording out
  const std::string wav = m_files.Read("mix.wav");
  ASSERT_GT(wav.size(), 44u);
  double sum = 0;
  size_t count = 0;
  // Samples start after the usual 44-byte WAV header, two bytes each; the bound leaves out an odd
  // last byte.
  for (size_t at = 44; at + 1 < wav.size(); at += 2, ++count) {
    // Low byte first. The casts to uint8_t keep a negative char from filling the upper bits: bytes
    // 0x18 and 0xFC give 0xFC18, which is -1000 as int16_t.
    const auto sample = int16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8);
    sum += double(sample) * sample;
  }
  // The root mean square is 0 for silence; the lower bound of 1 on the count avoids dividing by
  // zero when there are no samples.
  EXPECT_GT(std::sqrt(sum / double(std::max<size_t>(count, 1))), 500.0) << "the tone reached the mix";
}

TEST_F(VideoTest, AClipWithoutSoundAnswersVolumeOne) {
  Call("video_open", {Str(Clip("quiet.ogv", {.tone = false}).c_str())});
  (void)Draw();
  Advance(kClipFrameUs);
  EXPECT_EQ(Real(Call("video_get_volume")), 1.0);
  // Capturing starts after the first open, and the clip is still open at the second, so the one
  // line counted is the refusal.
  host::testing_support::LogCapture log;
  Call("video_open", {Str(m_files.Path("quiet.ogv").c_str())});
  EXPECT_EQ(log.CountOf("Please close video player before attempting to play a new one"), 1u);
}

TEST_F(VideoTest, FilesThatAreNotPlayableLeaveStatusZeroAndCloseWithVideoEnd) {
  // Clip gives a full path while Read takes a name inside the folder, so the root and the slash
  // after it are cut off.
  const std::string clip = m_files.Read(Clip("whole.ogv").substr(m_files.Root().size() + 1));
  // The fixed seed gives the same noise in each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string noise(20000, '\0');
  for (char& byte : noise) byte = char(random());
  const std::map<std::string, std::string> names = {
      {"truncated", WriteBytes("truncated.ogv", clip.substr(0, 300))},
      {"random bytes", WriteBytes("noise.ogv", noise)},
      {"a missing file", m_files.Path("missing.ogv")},
      {"a name outside the sandbox", "/etc/hostname"},
  };
  for (const auto& [what, name] : names) {
    host::testing_support::LogCapture log;
    Call("video_open", {Str(name.c_str())});
    EXPECT_EQ(log.CountOf("Failed to get file video source."), 1u) << what;
    EXPECT_EQ(Real(Call("video_get_status")), 0.0) << what;
    EXPECT_EQ(First(Draw()), -1.0) << what;
    Call("video_close");
    Advance(0);
    // One video_end and no video_start, although nothing was ever opened. Reading the events also
    // empties the queue for the next name.
    EXPECT_EQ(VideoEvents(), std::vector<std::string>{"video_end"}) << what;
  }
}

TEST_F(VideoTest, TheNullBackendOpensNothing) {
  // The factory is set on the graphics system's state, so the FFmpeg one is put back at the end of
  // the test.
  graphics::GraphicsSystem::State().video.SetBackendFactory(graphics::MakeNullVideoBackend);
  Call("video_open", {Str(Clip("clip.ogv").c_str())});
  EXPECT_EQ(Real(Call("video_get_status")), 0.0);
  graphics::GraphicsSystem::State().video.SetBackendFactory(graphics::MakeFfmpegVideoBackend);
}

}  // namespace
}  // namespace graphics_test
