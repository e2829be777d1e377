// scr_inventory: the jellyfish inventories. An inventory {name, slot_number, slot_capacity, slots,
// bg_sprite, slot_sprite} is a row of slots, each holding one stack {id, type, quantity, and the
// species' name, sprite, value, sell_time} plus the animation state of its panel. Only the slots
// below slot_number take part in anything; `slots` is never shortened. Every slot is a deep copy
// of inventory_slot_template. All inventories live in the registry all_inventories by name, so an
// owner made again gets its inventory back; the registry's saved form is _all_inventories, filled
// only for the time of a progress save and emptied after a load.
//
// A stack's quantity is the real count; a slot's text_quantity and show_quantity are what its
// panel is to show and shows: adding changes neither (the caller shows new jellyfish when they
// arrive), removing and moving settle them.

#include "game/Game_Names.h"

namespace game::inventory {

constexpr int32_t kNoJellyfish = -1;
constexpr int32_t kDown = 1;
constexpr int32_t kNoFilter = -1;
// A removal's squash of the slot and of its number.
constexpr double kRemoveSquash = 1.2;
constexpr double kRemoveNumberSquash = 1.4;
// A sort puts each species and rarity at id + 4 x type.
constexpr int32_t kRarityStride = 4;
// The step's springs and eases, a reveal's pop and flash, the tick's pitch spread, and how far
// the player's side panel must have slid in for its reveals to go on while the panel is closed.
constexpr double kSpringPull = 0.5;
constexpr double kSpringEase = 0.2;
constexpr double kRevealSquash = 1.4;
constexpr int32_t kRevealFlash = 24;
constexpr double kTickPitchSpread = 0.1;
constexpr double kPanelOpen = 0.95;
// The steps between the entries of slots the step adds.
constexpr int32_t kSlotInDelay = 4;

Value InventorySlots(const Value& p_inventory) {
  return p_inventory[v_slots];
}

// What a slot takes of the jellyfish still to place: up to the capacity, never below nothing.
Value Takes(const Value& p_stack, const Value& p_capacity, const Value& p_left) {
  return f_max(f_min(p_stack[v_quantity] + p_left, p_capacity) - p_stack[v_quantity], 0);
}

// The two passes of an addition: matching stacks topped up, then empty slots filled, in slot
// order, until nothing is left. Returns what is left; appends [slot, taken] to the changes.
Value InventoryPlace(const Value& p_inventory, const Value& p_id, const Value& p_type, Value p_left,
                     const Value& p_changes) {
  const Value capacity = p_inventory[v_slot_capacity];
  const int32_t count = p_inventory[v_slot_number].Get().Int();
  for (int32_t i = 0; i < count && p_left > 0; ++i) {
    const Value slot = InventorySlots(p_inventory)[i];
    const Value stack = slot[v_jellyfish];
    if (stack[v_id] != p_id || stack[v_type] != p_type || !(stack[v_quantity] < capacity)) continue;
    const Value taken = Takes(stack, capacity, p_left);
    stack[v_quantity] += taken;
    p_left -= taken;
    f_array_push(p_changes, tsl::NewArray({slot, taken}));
  }
  for (int32_t i = 0; i < count && p_left > 0; ++i) {
    const Value slot = InventorySlots(p_inventory)[i];
    const Value stack = slot[v_jellyfish];
    if (stack[v_id] != kNoJellyfish) continue;
    stack[v_id] = p_id;
    stack[v_type] = p_type;
    get_jellyfish_info(p_id, stack);
    const Value taken = Takes(stack, capacity, p_left);
    stack[v_quantity] += taken;
    p_left -= taken;
    f_array_push(p_changes, tsl::NewArray({slot, taken}));
  }
  return p_left;
}

// Whether a panel sprite is still to be given: none, or a null pointer.
bool Unset(const Value& p_sprite) {
  return p_sprite.IsUndefined() || bool(f_is_ptr(p_sprite));
}

// The most slots a saved inventory may list: far beyond any inventory the game makes, few enough
// that rebuilding one costs nothing to speak of.
constexpr int32_t kMostSavedSlots = 4096;
constexpr int32_t kRarities = kRarityStride;

bool IsWholeFrom(const Value& p_value, int32_t p_lowest, int32_t p_highest) {
  return f_is_numeric(p_value) && p_value == f_floor(p_value) && p_value >= p_lowest && p_value <= p_highest;
}

// The line a saved value that cannot stand where the game reads it gets, as the progress's own
// members get theirs.
void LogUnfitting(const Value& p_path) {
  f_show_debug_message(f_string("Game.json: {0} is not of its default's type; the default stays"_s, p_path));
}

// Whether a saved inventory's sizes can be read: a whole number of slots up to kMostSavedSlots
// and a number for their capacity.
bool SavedSizesFit(const Value& p_saved) {
  return f_is_struct(p_saved) &&
         IsWholeFrom(f_variable_struct_get(p_saved, "slot_number"_s), 0, kMostSavedSlots) &&
         f_is_numeric(f_variable_struct_get(p_saved, "slot_capacity"_s));
}

// Whether a saved stack can be read: a struct of numbers that is either the empty stack (id and
// type -1, none held) or of one of the game's species, with one of its rarities.
bool SavedStackFits(const Value& p_stack) {
  if (!f_is_struct(p_stack)) return false;
  const Value id = f_variable_struct_get(p_stack, "id"_s);
  const Value type = f_variable_struct_get(p_stack, "type"_s);
  const Value quantity = f_variable_struct_get(p_stack, "quantity"_s);
  if (!f_is_numeric(quantity) || !f_is_numeric(type)) return false;
  if (id == kNoJellyfish) return type == kNoJellyfish && quantity == 0;
  const Value species = global[v_jellyfishes_info];
  const int32_t count = f_is_array(species) ? f_array_length(species).Int() : 0;
  return IsWholeFrom(id, 0, count - 1) && IsWholeFrom(type, 0, kRarities - 1);
}

// A saved panel sprite that is no sprite of the game is dropped, so that the owner's or the
// default one is given.
void DropUnfittingSprite(const Value& p_inventory, const char* p_member, const Value& p_path) {
  const Value sprite = f_variable_struct_get(p_inventory, p_member);
  if (Unset(sprite) || f_sprite_exists(sprite)) return;
  f_variable_struct_remove(p_inventory, p_member);
  LogUnfitting(f_string("{0}.{1}"_s, p_path, p_member));
}

// A stack's saved form: what defines it.
Value SavedStack(const Value& p_stack) {
  return tsl::NewStruct(
      {{v_id, p_stack[v_id]}, {v_type, p_stack[v_type]}, {v_quantity, p_stack[v_quantity]}});
}

// A slot's number catching up: a slot that showed none bounces in on its spring and flashes its
// number; one that showed some pops its picture (its number flashing only in the player's own);
// the player's own ticks, higher for each reveal of a row.
void InventoryReveal(const Value& p_slot, bool p_player) {
  if (p_slot[v_show_quantity] <= 0) {
    p_slot[v_spring_xscl] = kRevealSquash;
    p_slot[v_spring_yscl] = 1 / p_slot[v_spring_xscl];
    p_slot[v_delay_number_white] = kRevealFlash;
  } else {
    p_slot[v_xscl] = kRevealSquash;
    p_slot[v_yscl] = 1 / p_slot[v_xscl];
  }
  p_slot[v_number_xscl] = kRevealSquash;
  p_slot[v_number_yscl] = 1 / p_slot[v_number_xscl];
  p_slot[v_delay_white] = kRevealFlash;
  if (p_player) {
    p_slot[v_delay_number_white] = p_slot[v_delay_white];
    f_audio_stop_sound(snd_inventory_tick);
    play_sound(snd_inventory_tick, 0, 1 + p_slot[v_pitch_update_quantity], kTickPitchSpread);
    p_slot[v_pitch_update_quantity] = 0;
  }
  p_slot[v_show_quantity] = p_slot[v_text_quantity];
}

// inventory_scr_load(): the slot every slot is copied from, holding an empty stack.
TSL_SCRIPT_IN(game::inventory, inventory_scr_load) {
  const Value stack =
      tsl::NewStruct({{v_id, f_int64(kNoJellyfish)}, {v_type, f_int64(kNoJellyfish)}, {v_quantity, 0}});
  global[v_inventory_slot_template] = tsl::NewStruct({{v_jellyfish, stack},
                                                      {v_delay_update_quantity, 0},
                                                      {v_pitch_update_quantity, 0},
                                                      {v_text_quantity, 0},
                                                      {v_show_quantity, 0},
                                                      {v_xscl, 1},
                                                      {v_yscl, 1},
                                                      {v_number_xscl, 1},
                                                      {v_number_yscl, 1},
                                                      {v_spring_xscl, 1},
                                                      {v_spring_yscl, 1},
                                                      {v_spring_xscl_spd, 0},
                                                      {v_spring_yscl_spd, 0},
                                                      {v_delay_white, 0},
                                                      {v_delay_number_white, 0},
                                                      {v_part, -1}});
  get_jellyfish_info(kNoJellyfish, stack);
}

// inventory_slot_create(): a fresh empty slot.
TSL_SCRIPT_IN(game::inventory, inventory_slot_create) {
  return f_variable_clone(global[v_inventory_slot_template]);
}

// inventory_clear(inventory): every slot in use made fresh; the slots above stay as they are.
TSL_SCRIPT_IN(game::inventory, inventory_clear, inventory) {
  const int32_t count = inventory[v_slot_number].Get().Int();
  for (int32_t i = 0; i < count; ++i) f_array_set(InventorySlots(inventory), i, inventory_slot_create());
}

// inventory_create(name, slot_number, slot_capacity): the inventory registered under the name
// (sorted; the sizes given are not used), or a new empty one registered there; either with the
// default panel sprites where it has none.
TSL_SCRIPT_IN(game::inventory, inventory_create, name, slot_number, slot_capacity) {
  Value inventory = f_variable_struct_get(global[v_all_inventories], name);
  if (!inventory.IsUndefined()) {
    inventory_sort(inventory);
  } else {
    inventory = tsl::NewStruct({{v_name, name},
                                {v_slot_number, slot_number},
                                {v_slot_capacity, slot_capacity},
                                {v_slots, tsl::NewArray()}});
    inventory_clear(inventory);
    f_variable_struct_set(global[v_all_inventories], name, inventory);
  }
  if (Unset(f_variable_struct_get(inventory, "bg_sprite"_s))) inventory[v_bg_sprite] = s_inventory_bg;
  if (Unset(f_variable_struct_get(inventory, "slot_sprite"_s))) inventory[v_slot_sprite] = s_inventory_slot;
  return inventory;
}

// inventory_show(inventory, title = ""): every slot's stack and numbers in a message box, for
// debugging.
TSL_SCRIPT_IN(game::inventory, inventory_show, inventory, title) {
  if (title.IsUndefined()) title = ""_s;
  Value text = ""_s;
  if (title != ""_s) text += title + "\n\n\n"_s;
  const Value slots = InventorySlots(inventory);
  const int32_t count = f_array_length(slots).Int();
  for (int32_t i = 0; i < count; ++i) {
    const Value slot = slots[i];
    const Value stack = slot[v_jellyfish];
    text += f_string("Slot Index: {0}, Jelly ID: {1}, Jelly Type: {2}, Jelly Quantities: R{3}T{4}S{5}"_s, i,
                     stack[v_id], stack[v_type], stack[v_quantity], slot[v_text_quantity],
                     slot[v_show_quantity]) +
            "\n"_s;
  }
  f_show_message(text);
}

// inventory_can_add(inventory, id, type): whether one more jellyfish of the species and rarity
// has room.
TSL_SCRIPT_IN(game::inventory, inventory_can_add, inventory, id, type) {
  const int32_t count = inventory[v_slot_number].Get().Int();
  for (int32_t i = 0; i < count; ++i) {
    const Value stack = InventorySlots(inventory)[i][v_jellyfish];
    if (stack[v_id] == kNoJellyfish) return true;
    if (stack[v_quantity] < inventory[v_slot_capacity] && stack[v_id] == id && stack[v_type] == type)
      return true;
  }
  return false;
}

// inventory_add(inventory, id, type, quantity): the jellyfish placed (what finds no room is
// dropped); the list of [slot, taken] in the order the slots took them, or -1 when none was placed.
// The panel's numbers do not change.
TSL_SCRIPT_IN(game::inventory, inventory_add, inventory, id, type, quantity)->Value {
  const Value changes = tsl::NewArray();
  InventoryPlace(inventory, id, type, quantity, changes);
  if (f_array_length(changes) > 0) return changes;
  return -1;
}

// inventory_slot_id_remove(slot, quantity, effects = true): the stack lowered (never below none;
// emptied at none). With effects the numbers show the new count at once and the slot squashes,
// bursting when emptied.
TSL_SCRIPT_IN(game::inventory, inventory_slot_id_remove, slot, quantity, effects) {
  const bool with_effects = effects.IsUndefined() || bool(effects);
  slot[v_jellyfish][v_quantity] = f_max(slot[v_jellyfish][v_quantity] - quantity, 0);
  const Value left = slot[v_jellyfish][v_quantity];
  if (with_effects) {
    slot[v_show_quantity] = left;
    slot[v_text_quantity] = left;
  }
  const bool emptied = left <= 0;
  if (emptied) slot[v_jellyfish] = f_variable_clone(global[v_inventory_slot_template][v_jellyfish]);
  if (!with_effects || !(quantity > 0)) return;
  slot[v_xscl] = kRemoveSquash;
  slot[v_yscl] = 1 / slot[v_xscl];
  slot[v_number_xscl] = kRemoveNumberSquash;
  slot[v_number_yscl] = 1 / slot[v_number_xscl];
  if (!emptied) return;
  slot[v_part] = create_part_system(0, 0, 0, ps_slot_burst);
  f_part_system_automatic_draw(slot[v_part], false);
}

// inventory_slot_index_remove(inventory, index, quantity).
TSL_SCRIPT_IN(game::inventory, inventory_slot_index_remove, inventory, index, quantity) {
  inventory_slot_id_remove(InventorySlots(inventory)[index.Int()], quantity, true);
}

// inventory_slot_transfer(slot, inventory): as many of the slot's jellyfish as fit moved into
// the inventory; the source shows its count at once, the receivers count up to theirs. The number
// moved, or -1 when none could be.
TSL_SCRIPT_IN(game::inventory, inventory_slot_transfer, slot, inventory)->Value {
  const Value stack = slot[v_jellyfish];
  const Value quantity = stack[v_quantity];
  const Value changes = tsl::NewArray();
  const Value left = InventoryPlace(inventory, stack[v_id], stack[v_type], quantity, changes);
  const Value moved = quantity - left;
  inventory_slot_id_remove(slot, moved, true);
  const int32_t count = f_array_length(changes).Int();
  if (count == 0) return -1;
  for (int32_t i = 0; i < count; ++i) changes[i][0][v_text_quantity] = changes[i][0][v_jellyfish][v_quantity];
  return moved;
}

// inventory_slot_to_swap(from, to, direction = 1, filter = -1): the slot of `from` that gives
// next: walking from the last slot in use down (direction 1) or from the first up (-1), the
// first whose stack passes the filter, is shown and has jellyfish that `to` has room for; -1
// when none.
TSL_SCRIPT_IN(game::inventory, inventory_slot_to_swap, from, to, direction, filter)->Value {
  if (direction.IsUndefined()) direction = kDown;
  if (filter.IsUndefined()) filter = kNoFilter;
  const int32_t count = from[v_slot_number].Get().Int();
  int32_t index = direction == -1 ? 0 : count - 1;
  for (int32_t n = 0; n < count; ++n, index -= direction.Int()) {
    const Value slot = InventorySlots(from)[index];
    const Value stack = slot[v_jellyfish];
    const bool passes = filter == kNoFilter || bool(filter(stack));
    if (passes && slot[v_show_quantity] > 0 && stack[v_quantity] > 0 &&
        inventory_can_add(to, stack[v_id], stack[v_type]))
      return slot;
  }
  return -1;
}

// inventory_sort(inventory): each species and rarity merged into one entry, the entries laid out
// by id + 4 x type (an entry placed where one stands goes before it; beyond the end the list is
// padded with zeros), then the inventory emptied and filled again from the list, every number
// shown at once.
TSL_SCRIPT_IN(game::inventory, inventory_sort, inventory) {
  const Value list = tsl::NewArray();
  const int32_t count = inventory[v_slot_number].Get().Int();
  for (int32_t i = 0; i < count; ++i) {
    const Value stack = InventorySlots(inventory)[i][v_jellyfish];
    if (stack[v_id] == kNoJellyfish) continue;
    bool merged = false;
    for (int32_t j = 0; j < f_array_length(list).Int() && !merged; ++j) {
      const Value entry = list[j];
      if (entry == 0 || entry[v_id] != stack[v_id] || entry[v_type] != stack[v_type]) continue;
      entry[v_quantity] += stack[v_quantity];
      merged = true;
    }
    if (!merged) f_array_insert(list, stack[v_id] + kRarityStride * stack[v_type], SavedStack(stack));
  }
  inventory_clear(inventory);
  for (int32_t j = 0; j < f_array_length(list).Int(); ++j) {
    const Value entry = list[j];
    if (entry != 0) inventory_add(inventory, entry[v_id], entry[v_type], entry[v_quantity]);
  }
  for (int32_t i = 0; i < count; ++i) {
    const Value slot = InventorySlots(inventory)[i];
    slot[v_text_quantity] = slot[v_jellyfish][v_quantity];
    slot[v_show_quantity] = slot[v_jellyfish][v_quantity];
  }
}

// set_inventory_save(): the registry's saved form, each inventory with only its slots in use,
// each slot only its stack's id, type and quantity.
TSL_SCRIPT_IN(game::inventory, set_inventory_save) {
  const Value saved = tsl::NewStruct();
  const Value names = f_struct_get_names(global[v_all_inventories]);
  for (int32_t i = 0; i < f_array_length(names).Int(); ++i) {
    const Value inventory = f_variable_struct_get(global[v_all_inventories], names[i]);
    const Value copy = f_variable_clone(inventory);
    const Value slots = tsl::NewArray();
    for (int32_t j = 0; j < inventory[v_slot_number].Get().Int(); ++j)
      f_array_push(slots, SavedStack(InventorySlots(inventory)[j][v_jellyfish]));
    copy[v_slots] = slots;
    f_variable_struct_set(saved, names[i], copy);
  }
  global[v__all_inventories] = saved;
}

// set_inventory_load(): the registry rebuilt from the saved form: each slot a fresh one holding
// its saved stack with the species' fields, its numbers showing the count; the saved form emptied.
// What a file the game never wrote may hold is checked first, each with one logged line, so that
// the rest of the load goes on: an inventory whose sizes cannot be read is left out (its owner
// makes it afresh), a stack that is no stack of the game's species loads empty, a panel sprite
// that is no sprite is dropped, and the slots a saved inventory lists short of its slot_number
// load empty.
TSL_SCRIPT_IN(game::inventory, set_inventory_load) {
  const Value registry = tsl::NewStruct();
  const Value saved = global[v__all_inventories];
  const Value names = f_is_struct(saved) ? f_struct_get_names(saved) : tsl::NewArray();
  for (int32_t i = 0; i < f_array_length(names).Int(); ++i) {
    const Value path = f_string("_all_inventories.{0}"_s, names[i]);
    const Value entry = f_variable_struct_get(saved, names[i]);
    if (!SavedSizesFit(entry)) {
      LogUnfitting(path);
      continue;
    }
    const Value copy = f_variable_clone(entry);
    DropUnfittingSprite(copy, "bg_sprite", path);
    DropUnfittingSprite(copy, "slot_sprite", path);
    const Value listed = f_variable_struct_get(copy, "slots"_s);  // a damaged file may lack it
    const int32_t listed_n = f_is_array(listed) ? f_array_length(listed).Int() : 0;
    if (listed_n < copy[v_slot_number])
      f_show_debug_message(f_string("inventory {0} lists {1} of its {2} slots; the others load empty"_s,
                                    names[i], listed_n, copy[v_slot_number]));
    const Value slots = tsl::NewArray();
    for (int32_t j = 0; j < copy[v_slot_number].Get().Int(); ++j) {
      const Value slot = inventory_slot_create();
      Value stack = j < listed_n ? Value(listed[j]) : SavedStack(slot[v_jellyfish]);
      if (!SavedStackFits(stack)) {
        LogUnfitting(f_string("{0}.slots[{1}]"_s, path, j));
        stack = SavedStack(slot[v_jellyfish]);
      }
      get_jellyfish_info(stack[v_id], stack);
      slot[v_jellyfish] = stack;
      slot[v_text_quantity] = stack[v_quantity];
      slot[v_show_quantity] = stack[v_quantity];
      f_array_push(slots, slot);
    }
    copy[v_slots] = slots;
    f_variable_struct_set(registry, names[i], copy);
  }
  global[v_all_inventories] = registry;
  global[v__all_inventories] = tsl::NewStruct();
}

// inventory_step(inventory, slot_number, slot_capacity, is_player = false): the sizes the owner
// has now (the slots growing with the number, never shrinking; each added slot in the state
// "slot_in" with an entry delay of 4, 8, 12, ... steps), then each slot in use: its burst
// forgotten once ended, its springs and eases, its flashes, its numbers lowered to the real count
// at once and, after the slot's delay, raised to what it is to show with a pop (and the tick for
// the player's own, which waits while the player's panel is closed).
TSL_SCRIPT_IN(game::inventory, inventory_step, inventory, slot_number, slot_capacity, is_player) {
  const bool player = !is_player.IsUndefined() && bool(is_player);
  inventory[v_slot_number] = slot_number;
  inventory[v_slot_capacity] = slot_capacity;
  // New slots enter one after another, each kSlotInDelay steps after the one before.
  const int32_t had = f_array_length(InventorySlots(inventory)).Int();
  for (int32_t n = had; n < slot_number; ++n) {
    const Value slot = inventory_slot_create();
    slot[v_state] = "slot_in"_s;
    slot[v_delay_in] = kSlotInDelay * (n - had + 1);
    f_array_push(InventorySlots(inventory), slot);
  }
  Value side = 0;
  // A player whose side panel has not been set up yet counts as having it closed.
  for (int32_t i = 0; i < f_instance_number(par_player); ++i) {
    const Value player = f_instance_find(par_player, i);
    if (f_variable_instance_exists(player, "lerp_inventory_side"_s))
      side = f_max(side, player[v_lerp_inventory_side]);
  }
  const int32_t count = inventory[v_slot_number].Get().Int();
  for (int32_t i = 0; i < count; ++i) {
    const Value slot = InventorySlots(inventory)[i];
    if (!f_part_system_exists(slot[v_part])) slot[v_part] = -1;
    slot[v_spring_xscl_spd] =
        f_lerp(slot[v_spring_xscl_spd], (1 - slot[v_spring_xscl]) * kSpringPull, kSpringEase);
    slot[v_spring_yscl_spd] =
        f_lerp(slot[v_spring_yscl_spd], (1 - slot[v_spring_yscl]) * kSpringPull, kSpringEase);
    slot[v_spring_xscl] += slot[v_spring_xscl_spd];
    slot[v_spring_yscl] += slot[v_spring_yscl_spd];
    for (const tsl::Variable* scale : {&v_xscl, &v_yscl, &v_number_xscl, &v_number_yscl})
      slot[*scale] = f_lerp(slot[*scale], 1, kSpringEase);
    if (slot[v_delay_white] > 0) slot[v_delay_white] -= 1;
    if (slot[v_delay_number_white] > 0) slot[v_delay_number_white] -= 1;
    const Value real = slot[v_jellyfish][v_quantity];
    slot[v_show_quantity] = f_min(slot[v_show_quantity], real);
    slot[v_text_quantity] = f_min(slot[v_text_quantity], real);
    if (slot[v_show_quantity] == slot[v_text_quantity]) continue;
    if (player && !global[v_player_inventory_open] && !(side > kPanelOpen)) continue;
    if (slot[v_delay_update_quantity] > 0) {
      slot[v_delay_update_quantity] -= 1;
      continue;
    }
    InventoryReveal(slot, player);
  }
}

}  // namespace game::inventory

// The asset's top level: no inventories yet, the player's panel closed, no catch counted.
TSL_GLOBAL_SCRIPT(scr_inventory) {
  global[v_all_inventories] = tsl::NewStruct();
  global[v_player_inventory_open] = false;
  global[v_jellyfish_amount] = 0;
  global[v_last_jellyfish_amount] = 0;
}
