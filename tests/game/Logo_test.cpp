// The start-up logo (o_logo): drawn in the middle of the interface from its first frame, counted
// only while no transition runs, and left once for the title screen after 90 counted frames (at
// once with the skip_intro cheat), through the fade.

#include <gtest/gtest.h>

#include <memory>

#include "runner/world/World.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Test_Colours.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// The draw that finds the count already at 90 starts the fade, so the fade belongs to draw 91.
constexpr int kLogoFrames = 90;

// SetUp puts one logo instance on a test renderer. The tests then run its draw event through
// Draw() and read the outcome through Logo() and Transition(). Nothing else is stepped here, so a
// started fade stays at its beginning unless a test acts on it.
class LogoTest : public GameTest {
 protected:
  // Set in the constructor because GameTest::SetUp, the first call in SetUp, must already find it.
  LogoTest() { m_instance_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(
        tsl::ResolveNames({}, {&t_draw_clear, &t_instance_number, &t_sprite_add_from_surface}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("sdl");
    ASSERT_TRUE(m_renderer->Ready());
    // Nothing in this fixture ends the frame, so all draws and pixel reads of a test happen inside
    // it.
    ASSERT_TRUE(m_renderer->graphics->BeginFrame());
    LoadGame();
    for (const game::CodeEntry& entry : game::CodeTable())
      if (entry.kind == game::CodeKind::GlobalScript) tsl::Call(entry.function);
    // Set after the global scripts have run; in the other order a script could replace the test's
    // values.
    tsl::global[v_ui_width] = gal_test::kWidth;
    tsl::global[v_ui_height] = gal_test::kHeight;
    tsl::global[v_ui_scale] = 2;
    tsl::global[v_transitioning] = false;
    m_logo = world::FindInstanceById(f_instance_create_depth(0, 0, 0, game::assets::o_logo).Int());
    ASSERT_NE(m_logo, nullptr);
  }
  // The logos drawn as white squares (the fixture's game data has no sprite 116).
  void UseWhiteLogos(int p_count) {
    // Replaces the whole array the Create event made, so p_count alone decides how many logos
    // there are.
    Value logos = tsl::NewArray();
    for (int i = 0; i < p_count; ++i) f_array_push(logos, WhiteLogo());
    tsl::Holder logo(m_logo);
    logo[v_logos] = logos;
  }
  // The renderer outlives the base teardown, so whatever is released there still has one.
  void TearDown() override {
    GameTest::TearDown();
    m_renderer.reset();
  }
  // A white 8 x 8 sprite with its origin in its middle, as the logo's picture.
  static Value WhiteLogo() {
    const Value surface = f_surface_create(8, 8);
    // Until the reset below, the clear goes to the surface; without that reset, later drawing
    // would land there instead of on the screen.
    f_surface_set_target(surface);
    f_draw_clear_alpha(16777215, 1);
    f_surface_reset_target();
    const Value sprite = f_sprite_create_from_surface(surface, 0, 0, 8, 8, false, false, 4, 4);
    f_surface_free(surface);
    return sprite;
  }
  // One drawn frame of the logo on a black screen.
  void Draw() {
    // Wipes the previous frame's picture, so a pixel read after several draws shows what the last
    // one drew.
    t_draw_clear(0);
    // A failed ASSERT here leaves Draw() only; the calling test goes on.
    ASSERT_TRUE(world::PerformEventSafe(m_logo, m_logo, world::EventKind::Draw, 64));
  }
  Value Logo(const tsl::Variable& p_name) const {
    tsl::Holder logo(m_logo);
    return logo[p_name];
  }
  int Transitions() const { return t_instance_number(game::assets::o_transition_fade).Int(); }
  // Reads the first fade, so a test asserts that Transitions() is 1 before calling it.
  Value Transition(const tsl::Variable& p_name) const {
    return f_instance_find(game::assets::o_transition_fade, 0)[p_name];
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  // Looked up by id and not owned by the fixture.
  world::CInstance* m_logo = nullptr;
};

TEST_F(LogoTest, Create_ShowsTheOneShippedLogoFromItsStart) {
  EXPECT_EQ(Logo(v_logo).Real(), 0);
  ASSERT_EQ(Logo(v_logos).Length(), 1);
  EXPECT_EQ(Logo(v_logos).At(0).Real(), game::assets::s_logo);
  EXPECT_EQ(Logo(v_delay_logo).Real(), 0);
}

TEST_F(LogoTest, TheLogo_IsDrawnScaledInTheMiddleAndStillDrawnWhileATransitionHoldsTheCount) {
  UseWhiteLogos(1);
  // Only the flag is raised and no fade instance is made, which is why Transitions() stays 0
  // below.
  tsl::global[v_transitioning] = true;
  for (int frame = 0; frame < 5; ++frame) Draw();
  EXPECT_EQ(Logo(v_delay_logo).Real(), 0) << "no frame counts while a transition runs";
  EXPECT_EQ(Transitions(), 0);
  const int cx = gal_test::kWidth / 2;
  const int cy = gal_test::kHeight / 2;
  // 8 pixels at scale 2 about the middle: 16 x 16 from (cx - 8, cy - 8).
  EXPECT_EQ(m_renderer->Pixel(cx - 8, cy - 8), kPixelWhite);
  EXPECT_EQ(m_renderer->Pixel(cx + 7, cy + 7), kPixelWhite);
  // The square fills columns cx - 8 to cx + 7, 16 in all, so cx - 9 and cx + 8 are the first ones
  // outside it.
  EXPECT_EQ(m_renderer->Pixel(cx - 9, cy), kPixelBlack);
  EXPECT_EQ(m_renderer->Pixel(cx + 8, cy), kPixelBlack);
}

TEST_F(LogoTest, AfterNinetyCountedFrames_TheFadeToTheTitleStartsOnceOnTheNextFrame) {
  UseWhiteLogos(1);
  for (int frame = 1; frame <= kLogoFrames; ++frame) {
    Draw();
    ASSERT_EQ(Transitions(), 0) << "frame " << frame;
  }
  EXPECT_EQ(Logo(v_delay_logo).Real(), kLogoFrames);
  Draw();  // the 91st
  ASSERT_EQ(Transitions(), 1);
  EXPECT_EQ(Transition(v_destination).Real(), game::assets::rm_title);
  EXPECT_FALSE(bool(Transition(v_do_play_sound_in)));
  EXPECT_TRUE(bool(Transition(v_do_play_sound_out)));
  EXPECT_EQ(Logo(v_delay_logo).Real(), 0);
  // The test leaves v_transitioning alone here, so the hold has to come from the started fade;
  // without it these 20 draws would raise the count.
  for (int frame = 0; frame < 20; ++frame) Draw();
  EXPECT_EQ(Transitions(), 1) << "started once";
  EXPECT_EQ(Logo(v_delay_logo).Real(), 0) << "the running transition holds the count";
  EXPECT_EQ(Logo(v_logo).Real(), 0) << "a single logo never moves on to another";
}

TEST_F(LogoTest, SkipIntro_LeavesOnTheFirstFrameWithoutATransition) {
  UseWhiteLogos(1);
  tsl::global[v_debug_cheats][v_skip_intro] = true;
  // The cheat replaces the wait of 90 frames but not the check for a running transition.
  tsl::global[v_transitioning] = true;
  Draw();
  EXPECT_EQ(Transitions(), 0) << "not while the incoming transition runs";
  tsl::global[v_transitioning] = false;
  Draw();
  ASSERT_EQ(Transitions(), 1);
  EXPECT_EQ(Transition(v_destination).Real(), game::assets::rm_title);
}

TEST_F(LogoTest, WithTwoLogos_TheFirstFadesIntoTheLogoRoomAndItsCallbackShowsTheNext) {
  UseWhiteLogos(2);
  tsl::global[v_debug_cheats][v_skip_intro] = true;
  Draw();
  ASSERT_EQ(Transitions(), 1);
  EXPECT_EQ(Transition(v_destination).Real(), game::assets::rm_logo);
  EXPECT_FALSE(bool(Transition(v_do_play_sound_in)));
  EXPECT_FALSE(bool(Transition(v_do_play_sound_out)));
  // The fade is not stepped here, so the test calls its callback by hand; the logo index goes from
  // 0 to 1.
  f_instance_find(game::assets::o_transition_fade, 0)[v_when_change]();
  EXPECT_EQ(Logo(v_logo).Real(), 1);
}

}  // namespace
