// The asset tag built-ins: naming an asset by name, reference or number and kind, tag lists of
// strings and arrays, their results, console lines and error texts.
#include <string>
#include <vector>

#include "runner/world/Asset_Tags.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

using script::RValue;

constexpr double kObjectKind = 0;
constexpr double kPathKind = 4;

class TagBuiltinsTest : public ::testing_support::BuiltinCallTestOn<testing_support::WorldTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    ASSERT_TRUE(LoadObjects({Named("o_fish"), Named("o_crab")}));
    RegisterTagBuiltins();
    RegisterPathBuiltins();
    m_path = Call("path_add");  // "__newpath0"
  }
  void TearDown() override {
    PathFreeAll();
    BuiltinCallTestOn::TearDown();
  }
  std::vector<std::string> Texts(const RValue& p_array) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < script::ArrayLength(p_array); ++i)
      texts.push_back(Text(p_array.pArray->m_elements[i]));
    return texts;
  }
  // What p_work printed on the consoles.
  template <typename Work>
  static std::string Printed(Work&& p_work) {
    ::testing::internal::CaptureStdout();
    p_work();
    return ::testing::internal::GetCapturedStdout();
  }
  RValue m_path;
};

TEST_F(TagBuiltinsTest, AssetsAreNamedByNameReferenceOrNumberAndKind) {
  EXPECT_EQ(Real(Call("asset_add_tags", {Str("o_fish"), Strings({"sea", "fast", "sea"})})), 1);
  EXPECT_EQ(Real(Call("asset_add_tags", {Str("o_fish"), Str("sea")})), 0) << "already held, not doubled";
  EXPECT_EQ(Texts(Call("asset_get_tags", {Num(0), Num(kObjectKind)})),
            (std::vector<std::string>{"sea", "fast"}));
  EXPECT_EQ(Real(Call("asset_add_tags", {m_path, Str("route")})), 1);
  EXPECT_EQ(Real(Call("asset_has_tags", {Num(0), Str("route"), Num(kPathKind)})), 1);
  EXPECT_EQ(Real(Call("asset_has_tags", {Num(0), Str("route"), Num(kObjectKind)})), 0);

  EXPECT_EQ(Raised([&] {
              Call("asset_add_tags", {Num(1), Str("sea")});
            }),
            "asset_add_tags() - asset type argument is required for numeric asset indexes");
  EXPECT_EQ(
      Raised([&] {
        Call("asset_add_tags", {Str("__newpath0"), Str("sea"), Num(kObjectKind)});
      }),
      "asset_add_tags() - asset '__newpath0' is a path, but optional asset type argument specified a object");
  EXPECT_EQ(Raised([&] {
              Call("asset_get_tags", {Str("o_fish"), Num(0), Num(0)});
            }),
            "asset_get_tags() - wrong number of arguments");
  EXPECT_EQ(Raised([&] {
              Call("asset_has_any_tag", {Num(1), Str("x")});
            }),
            "asset_has_any_tag() - asset type argument is required for numeric asset indexes");
  // A name that names nothing is no error: the built-in answers its failure value.
  EXPECT_EQ(Real(Call("asset_add_tags", {Str("nothing"), Str("sea")})), 0);
  EXPECT_TRUE(Texts(Call("asset_get_tags", {Str("nothing")})).empty());
}

TEST_F(TagBuiltinsTest, TagListsOfStringsAndArrays) {
  Call("asset_add_tags", {Str("o_fish"), Strings({"a", "b", "c"})});
  EXPECT_EQ(Real(Call("asset_has_tags", {Str("o_fish"), Numbers({7})})), 1) << "no texts at all";
  EXPECT_EQ(Real(Call("asset_has_any_tag", {Str("o_fish"), Numbers({7})})), 0);
  EXPECT_EQ(Real(Call("asset_has_tags", {Str("o_crab"), Numbers({7})})), 0) << "no entry";
  EXPECT_EQ(Real(Call("asset_has_tags", {Str("o_fish"), Strings({"a", "nowhere"})})), 0);
  EXPECT_EQ(Real(Call("asset_has_any_tag", {Str("o_fish"), Strings({"nowhere", "c"})})), 1);

  EXPECT_EQ(Printed([&] {
              EXPECT_EQ(Real(Call("asset_has_any_tag", {Str("o_fish"), Num(3)})), 0);
            }),
            "asset_has_tag: parameter 2 should be string or array of strings\n");
  EXPECT_EQ(Printed([&] {
              EXPECT_EQ(Real(Call("asset_add_tags", {Str("o_fish"), Array({})})), 0);
            }),
            "asset_add_tags: array parameter 2 invalid\n");

  // Removing the first of three moves the last into its place.
  EXPECT_EQ(Real(Call("asset_remove_tags", {Str("o_fish"), Str("a")})), 1);
  EXPECT_EQ(Texts(Call("asset_get_tags", {Str("o_fish")})), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(Real(Call("asset_clear_tags", {Str("o_fish")})), 1);
  EXPECT_TRUE(Texts(Call("asset_get_tags", {Str("o_fish")})).empty());
  EXPECT_EQ(Real(Call("asset_has_tags", {Str("o_fish"), Numbers({7})})), 1) << "the empty entry stays";
  EXPECT_EQ(Real(Call("asset_clear_tags", {Str("o_crab")})), 0);
}

TEST_F(TagBuiltinsTest, TagQueriesListTheAssetsHoldingAnyTag) {
  Call("asset_add_tags", {Str("o_crab"), Strings({"sea", "slow"})});
  Call("asset_add_tags", {m_path, Str("sea")});
  EXPECT_EQ(Texts(Call("tag_get_assets", {Str("sea")})), (std::vector<std::string>{"o_crab", "__newpath0"}));
  const RValue& objects = Call("tag_get_asset_ids", {Strings({"slow", "sea"}), Num(kObjectKind)});
  ASSERT_EQ(script::ArrayLength(objects), 1);
  EXPECT_EQ(script::RefTag(objects.pArray->m_elements[0]), script::AssetTag(script::AssetKind::Object));
  EXPECT_EQ(script::RefIndex(objects.pArray->m_elements[0]), 1);
  // Every kind: each reference carries its own asset's kind.
  const RValue& all = Call("tag_get_asset_ids", {Str("sea"), Num(-1)});
  ASSERT_EQ(script::ArrayLength(all), 2);
  EXPECT_EQ(script::RefTag(all.pArray->m_elements[1]), script::AssetTag(script::AssetKind::Path));
  EXPECT_EQ(script::ArrayLength(Call("tag_get_asset_ids", {Str("unknown"), Num(-1)})), 0);
  EXPECT_EQ(Raised([&] {
              Call("tag_get_assets", {Str("sea"), Num(1)});
            }),
            "tag_get_assets() - wrong number of arguments");
}

}  // namespace
}  // namespace world
