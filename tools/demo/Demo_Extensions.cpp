/*
 * Builds two extension packages out of literal function tables and hands them to the WAD writer in
 * one call. Package turns each table into one file inside one package, and AddServiceExtensions
 * owns the id counter that both calls advance. The Store package is built first, so its functions
 * take the lower ids; reordering the calls or the rows renumbers the functions.
 */
#include "tools/demo/Demo_Extensions.h"

#include <string>
#include <utility>
#include <vector>

#include "tools/wad/Wad_Extensions.h"

namespace demo {

namespace {

constexpr int32_t T = wad::kExtensionText;
constexpr int32_t R = wad::kExtensionReal;

// One row of a table: argument_types holds one type code per argument, in call order, and is empty
// for a function without arguments.
struct Declared {
  const char* name;
  std::vector<int32_t> argument_types;
};

// r_next_id must point to a valid counter; it is left one past the last id given out, ready for
// the next package.
wad::ExtensionPackageDesc Package(const char* p_name, const char* p_file,
                                  const std::vector<Declared>& p_functions, int32_t* r_next_id) {
  wad::ExtensionFileDesc file;
  file.file_name = p_file;
  for (const Declared& declared : p_functions) {
    wad::ExtensionFunctionDesc function;
    function.name = declared.name;
    function.external_name = declared.name;
    // Ids run on across packages rather than restarting: the nine Store rows take 0 to 8, so
    // np_initdiscord gets 9 and np_clearpresence 13.
    function.id = (*r_next_id)++;
    function.argument_types = declared.argument_types;
    file.functions.push_back(std::move(function));
  }
  wad::ExtensionPackageDesc package;
  package.name = p_name;
  package.files.push_back(std::move(file));
  return package;
}

}  // namespace

void AddServiceExtensions(wad::WadWriter& p_writer) {
  int32_t next_id = 0;
  wad::ExtensionPackageDesc store = Package("Store", "store_service.so",
                                            {
                                                {"steam_initialised", {}},
                                                {"steam_update", {}},
                                                {"steam_shutdown", {}},
                                                {"steam_get_achievement", {T}},
                                                {"steam_set_achievement", {T}},
                                                {"steam_clear_achievement", {T}},
                                                {"steam_is_screenshot_requested", {}},
                                                {"steam_send_screenshot", {T, R, R}},
                                                {"steam_utils_is_steam_running_on_steam_deck", {}},
                                            },
                                            &next_id);
  wad::ExtensionPackageDesc presence = Package("Presence", "presence_service.so",
                                               {
                                                   {"np_initdiscord", {T, R, T}},
                                                   {"np_setpresence_timestamps", {R, R, R}},
                                                   {"np_update", {}},
                                                   {"np_setpresence", {T, T, T, T}},
                                                   {"np_clearpresence", {}},
                                               },
                                               &next_id);
  // Both descriptions are moved from here, so neither may be read after this call.
  wad::AddExtensions(p_writer, {std::move(store), std::move(presence)});
}

}  // namespace demo
