#pragma once
// What par_menu's children (the title menu and the pause menu) share of the page building: the
// history a menu starts with, the numbers of the option pages, the buttons of a page made from
// the menu's set-ups, the option pages themselves, a button that opens a sub-page, the two
// per-button passes of a page (placing a new page's buttons, and measuring the column every
// step) and the Begin Step's building of the page asked for.
// Defined with par_menu (the history with scr_menu).
//
// Threads: main thread only, like all game code.

#include <array>
#include <initializer_list>

#include "game/tsl/Tsl.h"

namespace game::menu {

// No page asked for (the menu's `page`).
inline constexpr int32_t kNoPage = -1;

// The option pages, numbered alike in both menus; each menu numbers its first pages and its
// language and screen pages itself.
enum OptionPage : int32_t {
  kOptions = 2,
  kGameOptions = 3,
  kAudio = 4,
  kVideo = 5,
  kControls = 6,
  kGraphics = 7,
};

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

// What a menu's option pages are made of that the menus do not share: the set-ups of the options
// page's five sub-page buttons, in order; of the video page's graphics button and of its screen
// button (on desktop PCs only, not the Steam Deck); and the numbers of its language and screen
// pages.
inline constexpr size_t kOptionsPageButtons = 5;
struct OptionPages {
  std::array<script::CompiledFunction, kOptionsPageButtons> options;
  script::CompiledFunction graphics;
  script::CompiledFunction screen;
  int32_t language_page;
  int32_t screen_page;
};

// Builds option page p_page of the menu: its buttons or rows, then the Back button (the controls
// page's remapping panel adds its rows and its Back itself). False, with nothing built, when
// p_page is none of the option pages.
bool BuildOptionPage(tsl::Holder& p_menu, int32_t p_page, const OptionPages& p_pages);

// The child's Begin Step, after the parent's: the page asked for, if any, built by p_build and
// placed by the per-button p_place (the cursor's column sized to it, the page now current), then
// the column measured by the per-button p_measure.
void BuildAskedPage(tsl::Holder& p_menu, void (*p_build)(tsl::Holder&, const tsl::Value&),
                    script::CompiledFunction p_place, script::CompiledFunction p_measure);

// The alignment of the menu's column and of its buttons' texts.
void AlignMenu(int64_t p_horizontal, int64_t p_vertical);

// Every step: the button at the interface's scale, and the column's widest button and its height,
// with a gap after every button but the last.
void MeasureButton(tsl::Holder& p_button, const tsl::Value& p_index);

}  // namespace game::menu
