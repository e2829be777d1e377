// The credits: the two lists built at start-up (the roll's seven sections, and the ending's copies
// with the special thanks split into its groups), and the credits screen, which rolls up from the
// bottom edge and goes back to the title once the roll has passed the top or on the back input,
// never while a room transition runs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/world/World.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

class CreditsTest : public GameTest {
 protected:
  CreditsTest() { m_instance_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_number, &t_instance_find}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    LoadGame();
    StartGame();
    tsl::global[v_ui_width] = 640;
    tsl::global[v_ui_height] = 360;
    tsl::global[v_ui_scale] = 2;
    tsl::global[v_transitioning] = false;
  }
  void TearDown() override {
    GameTest::TearDown();
    m_renderer.reset();
  }
  // The title texts and the lengths of the members of each section of a list.
  static std::vector<std::string> Titles(const Value& p_list) {
    std::vector<std::string> titles;
    for (int32_t i = 0; i < p_list.Length(); ++i) titles.push_back(p_list.At(i)[v_title].Get().Text());
    return titles;
  }
  static std::vector<int32_t> Sizes(const Value& p_list) {
    std::vector<int32_t> sizes;
    for (int32_t i = 0; i < p_list.Length(); ++i) sizes.push_back(p_list.At(i)[v_members].Get().Length());
    return sizes;
  }
  void MakeCredits() {
    m_credits = world::FindInstanceById(f_instance_create_depth(0, 0, 0, game::assets::o_credits).Int());
    ASSERT_NE(m_credits, nullptr);
  }
  void Draw(int32_t p_frames = 1) {
    for (int32_t i = 0; i < p_frames; ++i)
      ASSERT_TRUE(world::PerformEventSafe(m_credits, m_credits, world::EventKind::Draw, 64));
  }
  Value Credits(const tsl::Variable& p_name) const { return tsl::Holder{m_credits}[p_name]; }
  static int32_t Transitions() { return t_instance_number(game::assets::o_transition_circle).Int(); }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  world::CInstance* m_credits = nullptr;
};

TEST_F(CreditsTest, TheRollAndTheEndingsListShareTheRolesAndSplitTheSpecialThanksIntoItsGroups) {
  const Value roll = Global(v_credits);
  const Value ending = Global(v_credits_end_game);
  const std::vector<std::string> roles = {"credit_gamedesigner", "credit_artist", "credit_sounddesigner",
                                          "credit_musiccomposer", "credit_balancing"};
  std::vector<std::string> roll_titles = roles;
  roll_titles.insert(roll_titles.end(), {"credit_specialthanks", "credit_you"});
  std::vector<std::string> ending_titles = roles;
  ending_titles.insert(ending_titles.end(), 4, "credit_specialthanks");
  ending_titles.push_back("credit_you");
  EXPECT_EQ(Titles(roll), roll_titles);
  EXPECT_EQ(Sizes(roll), (std::vector<int32_t>{1, 1, 1, 1, 2, 14, 0}));
  EXPECT_EQ(Titles(ending), ending_titles);
  EXPECT_EQ(Sizes(ending), (std::vector<int32_t>{1, 1, 1, 1, 2, 2, 1, 3, 4, 0}));
  // The groups hold the special thanks' names in order, without the empty lines that end them.
  const Value thanks = roll.At(5)[v_members];
  std::vector<std::string> names, empty_lines;
  for (int32_t i = 0; i < thanks.Length(); ++i) {
    const std::string entry = thanks.At(i).Text();
    if (entry.empty())
      empty_lines.push_back(std::to_string(i));
    else
      names.push_back(entry);
  }
  EXPECT_EQ(empty_lines, (std::vector<std::string>{"2", "4", "8", "13"}));
  std::vector<std::string> grouped;
  for (int32_t s = 5; s < 9; ++s)
    for (int32_t i = 0; i < ending.At(s)[v_members].Get().Length(); ++i)
      grouped.push_back(ending.At(s)[v_members].Get().At(i).Text());
  EXPECT_EQ(grouped, names);
  // The roles are copies; the closing section is one struct in both lists.
  const std::string first_name = ending.At(0)[v_members].Get().At(0).Text();
  roll.At(0)[v_members].Get().Set(0, Value("changed"));
  EXPECT_EQ(ending.At(0)[v_members].Get().At(0).Text(), first_name);
  roll.At(6)[v_title] = Value("changed");
  EXPECT_EQ(ending.At(9)[v_title].Get().Text(), "changed");
}

// The roll counts its sections and every line of their members, blank ones too; it moves up half
// a scaled pixel a frame and ends in the frame its bottom line passes the top edge, once.
TEST_F(CreditsTest, TheRollEndsOnceInTheFrameItHasPassedTheTop) {
  MakeCredits();
  EXPECT_EQ(Credits(v_title_n).Real(), 7);
  EXPECT_EQ(Credits(v_member_n).Real(), 20);
  EXPECT_EQ(Credits(v_ygui).Real(), 360);
  Draw();
  EXPECT_EQ(Credits(v_ygui).Real(), 359) << "half a pixel at scale 2";
  const double s = 2;
  const double line = Run(tsl_Script_real_string_height, "TEST").Real() * s;
  const double end = -10 * s - (27 * line + (12 * 7 + 20 * 6) * s);
  // Two frames before the end.
  tsl::Holder{m_credits}[v_ygui] = end + 2 * 0.5 * s;
  Draw();
  EXPECT_EQ(Transitions(), 0) << "the roll's last line is still on screen";
  Draw();
  EXPECT_DOUBLE_EQ(Credits(v_ygui).Real(), end);
  ASSERT_EQ(Transitions(), 1);
  EXPECT_EQ(f_instance_find(game::assets::o_transition_circle, 0)[v_destination].Get().Real(),
            game::assets::rm_title);
  Draw(3);
  EXPECT_EQ(Transitions(), 1) << "the transition runs: no second one";
}

// The back input leaves at once, but not while a transition (the one into the credits) runs.
TEST_F(CreditsTest, BackLeavesForTheTitleUnlessATransitionRuns) {
  MakeCredits();
  tsl::Holder input{m_input};
  input[v_back] = true;
  tsl::global[v_transitioning] = true;
  Draw(2);
  EXPECT_EQ(Transitions(), 0);
  tsl::global[v_transitioning] = false;
  Draw();
  ASSERT_EQ(Transitions(), 1);
  EXPECT_EQ(f_instance_find(game::assets::o_transition_circle, 0)[v_destination].Get().Real(),
            game::assets::rm_title);
}

}  // namespace
