// par_particle_prop: the parent of props that drive their own particles in script (the bubble
// corals). Each child defines particles_step in its Create event; the parent calls it once per
// unpaused step.

#include "game/Game_Names.h"

TSL_EVENT(par_particle_prop, Step, 0) {
  if (global[v_pause]) return;
  self[v_particles_step]();
}
