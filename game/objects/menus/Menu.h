#pragma once
// What par_menu's children (the title menu and the pause menu) share of the page building: the
// history a menu starts with, the buttons of a page made from the menu's set-ups, the option
// pages' rows, a button that opens a sub-page, and the two per-button passes of a page (placing a
// new page's buttons, and measuring the column every step).
// Defined with par_menu (the history with scr_menu).
//
// Threads: main thread only, like all game code.

#include <initializer_list>

#include "game/tsl/Tsl.h"

namespace game::menu {

// A fresh page history {pages, last_xpos, last_ypos} at a menu's first page, no places remembered.
[[nodiscard]] tsl::Value NewPageHistory();

// One button per set-up named, in order, each made from the menu's (p_menu's) set-up of that name
// and appended to its buttons.
void PlaceSetUps(tsl::Holder& p_menu, std::initializer_list<const tsl::Variable*> p_set_ups);

// The option pages both menus have; each menu numbers its pages itself.
enum class OptionRows { kGame, kAudio, kGraphics, kLanguage, kScreen };

// The rows of one option page, in order (the Back button not included).
void PlaceOptionRows(tsl::Holder& p_menu, OptionRows p_rows);

// Run as a button's set-up: a push button labelled p_label that opens a sub-page; p_action, run
// for the menu, asks for the page.
void SubPageButton(tsl::Holder& p_button, const tsl::Value& p_label, script::CompiledFunction p_action);

// A new page's button: its cell in one column, and its entrance armed.
void PlaceButton(tsl::Holder& p_button, const tsl::Value& p_index);

// Every step: the button at the interface's scale, and the column's widest button and its height,
// with a gap after every button but the last.
void MeasureButton(tsl::Holder& p_button, const tsl::Value& p_index);

}  // namespace game::menu
