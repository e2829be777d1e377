// o_plasma_explosion: the explosion a collected resource block may burst into, damaging the
// other resource blocks. It is the area explosion of Explosion.h with the plasma's constants: 300
// a hit, its own sprites, sound cooldown and a ring of systems at whole quarter turns.

#include "game/Game_Names.h"
#include "game/objects/tools/Explosion.h"

namespace game::plasma_explosion {

constexpr game::explosion::Kind kPlasma{.type = 3,
                                        .resource_type = 1,
                                        .damage = 300,
                                        .measured_sprite = s_plasma_explosion,
                                        .overlay_measure = s_plasma_explosion,
                                        .overlay_margin = 8,
                                        .overlay_sprite = s_plasma_explosion_overlay,
                                        .burst_sound = snd_plasma_explosion,
                                        .sound_delay = &v_plasma_explosion_delay_sound,
                                        .ring_radius_offset = 16,
                                        .ring_in_quarters = true,
                                        .ring_system = ps_plasma_ring};

// when_destroied_vfx: none.
TSL_SCRIPT_IN(game::plasma_explosion, anon_40_1_40_tsl_Object_o_plasma_explosion_Create_0) {}

// when_start: the burst.
TSL_SCRIPT_IN(game::plasma_explosion, anon_40_2_40_tsl_Object_o_plasma_explosion_Create_0) {
  game::explosion::Burst(self, kPlasma);
}

TSL_EVENT_IN(game::plasma_explosion, o_plasma_explosion, Create, 0) {
  f_event_inherited();
  game::explosion::RequestHitStop(self);
  game::explosion::SetUp(self, kPlasma,
                         tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_plasma_explosion_Create_0, self),
                         tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_plasma_explosion_Create_0, self));
}

TSL_EVENT_IN(game::plasma_explosion, o_plasma_explosion, Step, 0) {
  game::explosion::Step(self);
}

TSL_EVENT_IN(game::plasma_explosion, o_plasma_explosion, Draw, 0) {
  game::explosion::Draw(self, kPlasma.overlay_sprite,
                        {self[v_extra_scale], self[v_image_angle] + self[v_angle_offset], true});
}

}  // namespace game::plasma_explosion
