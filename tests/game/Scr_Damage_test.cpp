// Damage: a hit takes life (or the player's oxygen), pushes the target by its knockback scaled
// by its resistance, tells it through when_hurt and bursts the hit particles; a hit of no damage
// does nothing at all. Floating damage texts are made, merged and refused when the list is full.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/layer/Layer.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Particle_Assets.h"
#include "tests/world/Collision_Fixture.h"
#include "tools/wad/Wad_Particles.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// The calls of when_hurt, as "damage is_critical".
std::vector<std::string>& HurtCalls() {
  // A static inside the function, because RecordHurt is a plain function without any state of its
  // own and has to reach the same list as the tests.
  static std::vector<std::string> calls;  // cleared by each test's set-up
  return calls;
}
// Stands in for an instance's when_hurt. It joins the arguments with spaces, so a critical hit of
// 4 is recorded as "4 1", and it leaves r_result as it came. The arguments are copied before they
// become text.
script::RValue& RecordHurt(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int p_argc,
                           script::RValue** p_args) {
  std::string call;
  for (int i = 0; i < p_argc; ++i) call += (i ? " " : "") + tsl::Value::Copy(*p_args[i]).Text();
  HurtCalls().push_back(call);
  return r_result;
}

class DamageTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  DamageTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    // The list outlives a test, so calls of an earlier one would still be in it.
    HurtCalls().clear();
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    // The owner must exist before the room's particles are installed. TearDown undoes this in
    // reverse: the room's particles, then their owner, then the game, and the renderer last.
    m_particle_owner.emplace();
    layer::InstallRoomParticles();
    LoadParticleAssets();
    LoadGame();
    StartGame();
  }
  // The particle systems go while their room is there.
  void TearDown() override {
    layer::RemoveRoomParticles();
    m_particle_owner.reset();
    GameTestOn::TearDown();
    m_renderer.reset();
  }
  // Empty particle-system assets up to the general burst's index, so the hit bursts can be made.
  void LoadParticleAssets() {
    // Indices start at 0, so an asset at index n needs n + 1 entries. The file is kept in a member
    // and so lasts as long as the fixture.
    m_particles = game::testing_support::LoadParticleSystems(
        game::testing_support::EmptyParticleSystems(game::assets::ps_hit_burst + 1));
  }
  // A damageable instance of p_type at (100, 100), 16 pixels square, with life 10, oxygen 10, its
  // knockback at rest and its size fields, as the entity parent makes one.
  world::CInstance* Target(int32_t p_object, const Value& p_type, double p_resistance = 0) {
    // p_type is what damage_entity goes by, whatever the object is, and an undefined Value makes
    // an instance without a type. last_life is left unset so that a test can see whether a hit
    // wrote it.
    world::CInstance* target = Spawn(p_object, 100, 100);
    target->SetSpriteIndex(AddSprite({}));
    tsl::Holder self(target);
    self[v_type] = p_type;
    self[v_life] = 10;
    self[v_oxygen] = 10;
    self[v_invulnerable] = false;
    self[v_knockback_resistance] = p_resistance;
    self[v_knockvelh] = 0;
    self[v_knockvelv] = 0;
    // The entity parent's size fields, from the box at creation.
    self[v_bbox_width] = self[v_bbox_right] - self[v_bbox_left] + 1;
    // The box's edges are inclusive, hence the + 1: from 100 to 115 is 16 pixels. The sprite has
    // to be set before this, since the box comes from it.
    self[v_bbox_height] = self[v_bbox_bottom] - self[v_bbox_top] + 1;
    self[v_when_hurt] = tsl::Method(RecordHurt, target);
    return target;
  }
  static Value Of(world::CInstance* p_instance, const tsl::Variable& p_name) {
    return tsl::Holder(p_instance)[p_name];
  }
  // The list is not emptied between hits, so the tests compare its length before and after a hit
  // instead of expecting a fixed count.
  static int32_t Systems() { return Global(v_part_system_holders).Length(); }
  static void Set(const tsl::Variable& p_name, const Value& p_value) { tsl::global[p_name] = p_value; }
  static double Field(const Value& p_record, const tsl::Variable& p_name) {
    return Value(p_record[p_name]).Real();
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  wad::WadFile m_particles;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

TEST_F(DamageTest, AHitOfNoDamageDoesNothingAtAll) {
  world::CInstance* jelly = Target(game::assets::o_jellyfish_shallows_pink, 2);
  const int32_t before = Systems();
  // Zero, negative and undefined damage all end the call early. The knockback of 4 would otherwise
  // show as a knockvelh of 4, so the 0 proves that the push is skipped along with the loss of
  // life.
  for (const Value& damage : {Value(0), Value(-3), Value()}) {
    Run(tsl_Script_damage_entity, noone, jelly->id, damage, 4, 0);
    EXPECT_EQ(Of(jelly, v_life).Real(), 10);
    EXPECT_EQ(Of(jelly, v_knockvelh).Real(), 0);
    EXPECT_FALSE(bool(Of(jelly, v_invulnerable)));
  }
  EXPECT_TRUE(HurtCalls().empty());
  EXPECT_EQ(Systems(), before);
}

TEST_F(DamageTest, ThePlayerLosesOxygenDownToZeroAndIsToldOfTheHit) {
  world::CInstance* player = Target(game::assets::o_turtle_player, 0);
  // Less oxygen than the damage of 5, so the result would be -2 without the floor at 0.
  tsl::Holder{player}[v_oxygen] = 3;
  const int32_t before = Systems();
  Run(tsl_Script_damage_entity, noone, player->id, 5, 0, 0);
  EXPECT_EQ(Of(player, v_oxygen).Real(), 0);
  EXPECT_EQ(Of(player, v_life).Real(), 10) << "the player's life is not its meter";
  EXPECT_EQ(HurtCalls(), (std::vector<std::string>{"5 0"})) << "is_critical defaults to false";
  EXPECT_EQ(Systems(), before + 1) << "one burst";
}

TEST_F(DamageTest, JellyfishAndCharactersBecomeInvulnerableBlocksDoNot) {
  // Type 2 is a jellyfish, 3 a character and 1 a block. Each row makes its own target with life
  // 10, so the first hit of 4 leaves 6 and last_life keeps the 10 from before it.
  const struct {
    int32_t object;
    int type;
    bool invulnerable;
    int systems;
  } cases[] = {{game::assets::o_jellyfish_shallows_pink, 2, true, 1},
               {game::assets::o_npc_01, 3, true, 1},
               {game::assets::o_crystal_block_01, 1, false, 2}};
  for (const auto& c : cases) {
    world::CInstance* target = Target(c.object, c.type);
    const int32_t before = Systems();
    Run(tsl_Script_damage_entity, noone, target->id, 4, 0, 0, true);
    EXPECT_EQ(Of(target, v_last_life).Real(), 10) << c.type;
    EXPECT_EQ(Of(target, v_life).Real(), 6) << c.type;
    EXPECT_EQ(bool(Of(target, v_invulnerable)), c.invulnerable) << c.type;
    EXPECT_EQ(Systems(), before + c.systems) << c.type << ": a block's chips beside the burst";
    // This second hit lands although the first has made the jellyfish and the character
    // invulnerable: damage_entity sets that flag but does not consult it, so a caller that wants
    // it respected has to check it first.
    Run(tsl_Script_damage_entity, noone, target->id, 40, 0, 0);
    EXPECT_EQ(Of(target, v_life).Real(), 0) << "life stops at 0";
  }
  // The very first call is the jellyfish's critical hit. Its true arrives in when_hurt as 1.
  EXPECT_EQ(HurtCalls().front(), "4 1");
}

// An instance without a type is hit as the player is: its oxygen, not its life, and no
// invulnerability; the general burst.
TEST_F(DamageTest, AnInstanceOfNoTypeLosesOxygenLikeThePlayer) {
  // The object is a block on purpose. Without its type it gets neither the block's chips nor its
  // loss of life, so the choice rests on the type field and not on the object.
  world::CInstance* target = Target(game::assets::o_crystal_block_01, Value());
  const int32_t before = Systems();
  Run(tsl_Script_damage_entity, noone, target->id, 4, 0, 0);
  EXPECT_EQ(Of(target, v_oxygen).Real(), 6);
  EXPECT_EQ(Of(target, v_life).Real(), 10);
  EXPECT_FALSE(bool(Of(target, v_invulnerable)));
  EXPECT_TRUE(Of(target, v_last_life).IsUndefined()) << "no life was taken";
  EXPECT_EQ(Systems(), before + 1) << "the burst only, no chips";
  EXPECT_EQ(HurtCalls(), (std::vector<std::string>{"4 0"}));
}

TEST_F(DamageTest, KnockbackIsScaledByResistanceAndAddsUp) {
  // Directions are in degrees, counter-clockwise on a screen whose y grows downwards, so 90 pushes
  // up and gives v = -4. The push is multiplied by 1 - resistance: 4 at 0.5 towards 180 gives h =
  // -2, and a resistance of 1 cancels it.
  const struct {
    double resistance, knockback, direction, h, v;
  } cases[] = {{0, 4, 90, 0, -4}, {0, 4, 0, 4, 0}, {0.5, 4, 180, -2, 0}, {1, 4, 45, 0, 0}, {0, 2, 270, 0, 2}};
  for (const auto& c : cases) {
    world::CInstance* target = Target(game::assets::o_crystal_block_01, 1, c.resistance);
    Run(tsl_Script_damage_entity, noone, target->id, 1, c.knockback, c.direction);
    EXPECT_NEAR(Of(target, v_knockvelh).Real(), c.h, 1e-9) << c.direction;
    EXPECT_NEAR(Of(target, v_knockvelv).Real(), c.v, 1e-9) << c.direction;
    // The damage of 1 leaves the block alive for the second hit, whose push is added to the first
    // and does not replace it.
    Run(tsl_Script_damage_entity, noone, target->id, 1, c.knockback, c.direction);
    EXPECT_NEAR(Of(target, v_knockvelh).Real(), 2 * c.h, 1e-9) << "two hits add up";
  }
}

TEST_F(DamageTest, DamageInfoKeepsTheFactsInOrder) {
  const Value info = Run(tsl_Script_damage_info, 1, 2, 3, 4, true);
  const Value expected =
      tsl::NewStruct({{v_type, 1}, {v_projectile, 2}, {v_entity, 3}, {v_damage, 4}, {v_is_critical, true}});
  EXPECT_EQ(Json(info), Json(expected));
  // Two texts that both lacked the field names would also compare equal, so one name is looked for
  // by itself.
  EXPECT_NE(Json(info).find(R"("type":)"), std::string::npos) << Json(info);
  const Value missing = Run(tsl_Script_damage_info, 1, 2);
  EXPECT_TRUE(Value(missing[v_damage]).IsUndefined()) << "a missing argument leaves its field undefined";
}

// --- Floating texts -------------------------------------------------------------------------------

TEST_F(DamageTest, AFloatingTextFliesUpToItsSideAboveTheTarget) {
  world::CInstance* target = Target(game::assets::o_jellyfish_shallows_pink, 2);  // at (100, 100)
  const double w = Of(target, v_bbox_width).Real();
  const double h = Of(target, v_bbox_height).Real();
  // Place, direction and speed are random, hence the repeats. For the 16-pixel target x lies from
  // 104 to 108 and y above 76 up to 92.
  for (int i = 0; i < 20; ++i) {
    // Emptied in each pass, so that the length of 1 shows one text per call.
    Set(v_text_vfxs, tsl::NewArray());
    const Value record = Run(tsl_Script_create_text_vfx, target->id, 7, 1, 255, false);
    EXPECT_EQ(Field(record, v_text), 7);
    EXPECT_EQ(Field(record, v_imagexscale), 1.4);
    EXPECT_GE(Field(record, v_x), 100 + w / 4) << "a quarter to a half of the width to its side";
    EXPECT_LE(Field(record, v_x), 100 + w / 2);
    EXPECT_LE(Field(record, v_y), 100 - h / 2) << "half the height up, and up to the height more";
    EXPECT_GT(Field(record, v_y), 100 - h / 2 - h);
    EXPECT_GE(Field(record, v_dir), 10);
    EXPECT_LE(Field(record, v_dir), 25);
    EXPECT_GE(Field(record, v_vel), 2.5);
    EXPECT_LE(Field(record, v_vel), 3.5);
    EXPECT_EQ(Field(record, v_timer_white), 12);
    EXPECT_EQ(Global(v_text_vfxs).Length(), 1);
  }
  // A side of -1 mirrors the direction, 180 - 25 to 180 - 10, and a critical hit starts at a
  // larger scale.
  const Value critical = Run(tsl_Script_create_text_vfx, target->id, 9, -1, 255, true);
  EXPECT_NEAR(Field(critical, v_imagexscale), 2.2, 1e-9);
  EXPECT_GE(Field(critical, v_dir), 155);
  EXPECT_LE(Field(critical, v_dir), 170);
}

TEST_F(DamageTest, AMergedHitAddsUpAndStopsTheOldText) {
  world::CInstance* target = Target(game::assets::o_jellyfish_shallows_pink, 2);
  const Value first = Run(tsl_Script_create_text_vfx, target->id, 7, 1, 255, false);
  // Passing the earlier record merges the two: 7 + 5 = 12. The old text is not removed but made
  // still and flat, so it keeps its place in the list and counts towards the limit. A merged
  // critical text gets a scale of 1.8, not the 2.2 of a fresh one.
  const Value merged = Run(tsl_Script_create_text_vfx, target->id, 5, 1, 255, true, first);
  EXPECT_EQ(Field(merged, v_text), 12);
  EXPECT_NEAR(Field(merged, v_imagexscale), 1.8, 1e-9);
  EXPECT_EQ(Field(first, v_vel), 0);
  EXPECT_EQ(Field(first, v_imageyscale), 0);
  EXPECT_EQ(Global(v_text_vfxs).Length(), 2) << "the old one stays in the list";
}

TEST_F(DamageTest, ThirtyTextsFillTheListAndATargetOfNoInstanceGivesNothing) {
  world::CInstance* target = Target(game::assets::o_jellyfish_shallows_pink, 2);
  for (int i = 0; i < 29; ++i) Run(tsl_Script_create_text_vfx, target->id, 1, 1, 255, false);
  EXPECT_NE(Run(tsl_Script_create_text_vfx, target->id, 1, 1, 255, false).Real(), -1) << "the thirtieth";
  EXPECT_EQ(Run(tsl_Script_create_text_vfx, target->id, 1, 1, 255, false).Real(), -1);
  EXPECT_EQ(Global(v_text_vfxs).Length(), 30);
  // The list is still full here, yet the result is undefined and not -1: the target is checked
  // before the limit, and callers can tell the two refusals apart.
  EXPECT_TRUE(Run(tsl_Script_create_text_vfx, noone, 1, 1, 255, false).IsUndefined());
}

}  // namespace
