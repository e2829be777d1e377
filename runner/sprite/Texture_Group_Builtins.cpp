// The texture-page and texture-group built-ins of the resource group: pages and groups
// prefetched, flushed and tested, a group's contents listed, dynamic groups loaded and unloaded,
// a group's status, the loading mode, and the texture debug messages.
//
// A page argument is a number, a group name is a string; group names match without regard to
// case. Failures print a line on the debug console and leave the built-in's first result.
#include <algorithm>
#include <string>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Main.h"

namespace sprite {

namespace {

using graphics::Graphics;
using graphics::TextureGroup;
using script::RValue;
using script::VVObjectBase;

// Gives the built-ins below one parameter list, so each fits the function field of GroupRow. The
// two object pointers stay unnamed because no built-in here uses them. The macro is undefined
// again after the last one.
#define TEXTURE_BUILTIN(name)                                                                             \
  void name([[maybe_unused]] RValue& r_result, VVObjectBase*, VVObjectBase*, [[maybe_unused]] int p_argc, \
            RValue* p_args)

bool IsString(const RValue& p_value) {
  return script::IsKind(p_value, script::ValueKind::String);
}

// The group a string argument names, with its index; null after p_missing is printed.
TextureGroup* GroupArgument(const RValue* p_args, const char* p_missing, int32_t* out_index) {
  // Without a graphics object the search counts as "not found" and prints the same message. So a
  // caller that gets a group back may use Graphics::Get() without testing it again, as the load,
  // unload and status built-ins do.
  Graphics* graphics = Graphics::Get();
  const char* name = script::ArgumentToString(p_args, 0);
  TextureGroup* group = graphics ? graphics->texture_loads.FindGroupByName(name, out_index) : nullptr;
  // p_missing is a format string with one %s, filled with the name as the script gave it. A null
  // p_missing keeps the miss silent, as the list built-ins want.
  if (!group && p_missing) platform::DebugConsole().Output(p_missing, name);
  return group;
}

// A page is loaded when its record is there and its texture sits on the device.
bool PageLoaded(int32_t p_page) {
  Graphics* graphics = Graphics::Get();
  const graphics::TexturePage* page = graphics ? graphics->texture_pages.Find(p_page) : nullptr;
  // A borrowed page never counts as loaded, even when its texture is on the device. The order
  // matters: the record, then the texture pointer, must be known to exist before the flags are
  // read.
  return page && page->valid && page->texture && !page->borrowed &&
         (page->texture->flags & graphics::kTexCounted);
}

// While texture messages are on: a page of a group "flushed" or "unpacked" prints one release
// console line naming its group; a page of no group prints only from level 2.
void LogPage(Graphics& r_graphics, const char* p_action, int32_t p_page) {
  const int32_t level = GetTextureDebugSettings().level;
  const graphics::TexturePage* page = r_graphics.texture_pages.Find(p_page);
  // Level 0 leaves here, before the search through the groups' page lists below, so that search
  // costs nothing while messages are off.
  if (level == 0 || !page || p_page == -1) return;
  graphics::TextureLoadManager& loads = r_graphics.texture_loads;
  for (int32_t i = 0; i < loads.GroupCount(); ++i) {
    const std::vector<int32_t>& pages = loads.Group(i)->textures;
    // The search ends at the first group that holds the page, so a page listed in two groups
    // prints one line, with the name of the lower group index.
    if (std::find(pages.begin(), pages.end(), p_page) == pages.end()) continue;
    platform::ReleaseConsole().Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n",
                                      p_action, loads.Group(i)->name.c_str(), p_page, page->width,
                                      page->height);
    return;
  }
  // At level 1 a page without a group stays silent; at level 2 it prints with "Group: None".
  if (level > 1)
    platform::ReleaseConsole().Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n",
                                      p_action, p_page, page->width, page->height);
}

// Fetches the page for drawing and makes it resident; false when it cannot be had.
bool PrefetchPage(Graphics& r_graphics, int32_t p_page) {
  // The synchronous fetch lets the lines below test and use the page's texture at once.
  graphics::TexturePage* page = r_graphics.texture_pages.Get(p_page, {.synchronous = true});
  if (!page || !page->valid) return false;
  // A valid page that has no texture, or only a borrowed one, is neither prefetched nor logged,
  // yet the answer is still true: the page itself could be had.
  if (page->texture && !page->borrowed) {
    r_graphics.textures.PrefetchTexture(page->texture);
    LogPage(r_graphics, "unpacked", p_page);
  }
  return true;
}

// Releases a page's own texture. Missing, invalid, textureless and borrowed pages are passed over
// silently, so a caller can run it over a whole group without checking first.
void FlushPage(Graphics& r_graphics, int32_t p_page) {
  const graphics::TexturePage* page = r_graphics.texture_pages.Find(p_page);
  if (!page || !page->valid || !page->texture || page->borrowed) return;
  // Only a page that sits on the device is reported as flushed, but the unbind below runs either
  // way. The flag is read before the unbind, so the message tells of the state being given up.
  if (page->texture->flags & graphics::kTexCounted) LogPage(r_graphics, "flushed", p_page);
  r_graphics.textures.UnbindTexture(page->texture);
}

TEXTURE_BUILTIN(TextureIsReady) {
  script::RValueSetReal(&r_result, 0);
  // A number asks about one page, a string about a whole group. With an unknown group the 0 set
  // above stands.
  if (!IsString(p_args[0])) {
    script::RValueSetReal(&r_result, PageLoaded(script::ArgumentToInt32(p_args, 0)) ? 1 : 0);
    return;
  }
  const TextureGroup* group =
      GroupArgument(p_args, "texture_is_ready(): Texture group %s not found\n", nullptr);
  if (!group) return;
  // Ready means that every page is loaded: with pages {4, 7} and only 4 loaded the answer is 0. A
  // group without pages answers 1. After the first page that is not loaded, PageLoaded is not
  // called again.
  bool ready = true;
  for (int32_t page : group->textures) ready = ready && PageLoaded(page);
  script::RValueSetReal(&r_result, ready ? 1 : 0);
}

TEXTURE_BUILTIN(TexturePrefetch) {
  // Nothing below sets another result, so -1 is the answer on each path, after a completed
  // prefetch too.
  script::RValueSetReal(&r_result, -1);
  Graphics* graphics = Graphics::Get();
  if (!graphics) return;
  if (!IsString(p_args[0])) {
    const int32_t page = script::ArgumentToInt32(p_args, 0);
    if (!PrefetchPage(*graphics, page)) return;
    // The record is used without a null test, which relies on PrefetchPage having just answered
    // true for this page. The load manager is then told about the page's whole group, as in the
    // branch for a name.
    graphics->texture_loads.PrefetchGroup(graphics->texture_pages.Find(page)->group);
    return;
  }
  int32_t index = -1;
  const TextureGroup* group =
      GroupArgument(p_args, "texture_prefetch(): Texture group %s not found\n", &index);
  if (!group) return;
  // A page that cannot be had does not stop the others, and the group is passed to PrefetchGroup
  // below in either case.
  for (int32_t page : group->textures) (void)PrefetchPage(*graphics, page);
  graphics->texture_loads.PrefetchGroup(index);
}

TEXTURE_BUILTIN(TextureFlush) {
  script::RValueSetReal(&r_result, -1);
  Graphics* graphics = Graphics::Get();
  if (!graphics) return;
  // Draws already batched may still use the textures about to be unbound, so the batch goes out
  // before any page is touched.
  graphics->FlushBatch();
  if (!IsString(p_args[0])) {
    const int32_t page = script::ArgumentToInt32(p_args, 0);
    // The page's pending loads are cancelled before the flush, so that none of them brings the
    // texture back afterwards.
    graphics->texture_loads.CancelTextureLoads(page, false);
    FlushPage(*graphics, page);
    // Its group is no longer fetched.
    if (const graphics::TexturePage* flushed = graphics->texture_pages.Find(page))
      graphics->texture_loads.PrefetchGroup(flushed->group);
    return;
  }
  int32_t index = -1;
  const TextureGroup* group = GroupArgument(p_args, "texture_flush(): Texture group %s not found\n", &index);
  if (!group) return;
  // The group's page loads in flight are cancelled too: they would build after the flush.
  graphics->texture_loads.CancelGroupLoads(index, true);
  for (int32_t page : group->textures) FlushPage(*graphics, page);
  graphics->texture_loads.PrefetchGroup(index);  // loaded, no longer fetched
}

// A list of a group as plain numbers; an empty array for no group.
template <std::vector<int32_t> TextureGroup::*List>
void GroupList(RValue& r_result, int p_argc, const RValue* p_args, const char* p_count_error) {
  // One body serves four built-ins: List is a pointer to the member of TextureGroup to copy, fixed
  // at compile time. The -1 set here survives only a wrong argument count; an unknown group gives
  // an empty array and no message.
  script::RValueSetReal(&r_result, -1);
  if (p_argc != 1) {
    script::ReportRuntimeError("%s", p_count_error);
    return;
  }
  const TextureGroup* group = GroupArgument(p_args, nullptr, nullptr);
  const size_t count = group ? (group->*List).size() : 0;
  // The result is freed before it is initialised anew as an array of the final size, so the loop
  // only fills elements that exist.
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, int32_t(count));
  for (size_t i = 0; i < count; ++i)
    script::RValueSetReal(script::ArrayElementAt(&r_result, int32_t(i)), (group->*List)[i]);
}

TEXTURE_BUILTIN(TexturegroupGetTextures) {
  GroupList<&TextureGroup::textures>(r_result, p_argc, p_args,
                                     "texturegroup_get_textures() - needs the name of the texture group");
}
TEXTURE_BUILTIN(TexturegroupGetSprites) {
  GroupList<&TextureGroup::sprites>(r_result, p_argc, p_args,
                                    "texturegroup_get_sprites() - needs the name of the texture group");
}
TEXTURE_BUILTIN(TexturegroupGetFonts) {
  GroupList<&TextureGroup::fonts>(r_result, p_argc, p_args,
                                  "texturegroup_get_fonts() - needs the name of the texture group");
}
TEXTURE_BUILTIN(TexturegroupGetTilesets) {
  GroupList<&TextureGroup::tilesets>(r_result, p_argc, p_args,
                                     "texturegroup_get_tilesets() - needs the name of the texture group");
}

TEXTURE_BUILTIN(TexturegroupGetNames) {
  Graphics* graphics = Graphics::Get();
  const int32_t count = graphics ? graphics->texture_loads.GroupCount() : 0;
  if (count == 0) return;
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, count);
  // Element i holds the name of the group with index i, so the order of the array is that of the
  // load manager.
  for (int32_t i = 0; i < count; ++i)
    script::RValueSetStringCopy(script::ArrayElementAt(&r_result, i),
                                graphics->texture_loads.Group(i)->name.c_str());
}

TEXTURE_BUILTIN(TexturegroupLoad) {
  script::RValueSetReal(&r_result, -1);
  if (!IsString(p_args[0])) return;
  int32_t index = -1;
  if (!GroupArgument(p_args, "texturegroup_load(): Texture group \"%s\" not found\n", &index)) return;
  // The second argument is optional and counts as true when absent, so loading a group by name
  // alone also prefetches it.
  const bool prefetch = p_argc < 2 || script::ArgumentToBool(p_args, 1);
  graphics::TextureLoadManager& loads = Graphics::Get()->texture_loads;
  // Whether the load runs in the background follows the manager's current setting, not an
  // argument. The script gets 0 when LoadGroup accepts the group and -1 when it does not.
  script::RValueSetReal(&r_result, loads.LoadGroup(index, prefetch, loads.AsynchronousLoading()) ? 0 : -1);
}

TEXTURE_BUILTIN(TexturegroupUnload) {
  script::RValueSetReal(&r_result, -1);
  if (!IsString(p_args[0])) return;
  int32_t index = -1;
  if (!GroupArgument(p_args, "texturegroup_load(): Texture group %s not found\n", &index)) return;
  // Same convention as loading: 0 for success, -1 for a refusal, an unknown group or an argument
  // that is not a string.
  script::RValueSetReal(&r_result, Graphics::Get()->texture_loads.UnloadGroup(index) ? 0 : -1);
}

TEXTURE_BUILTIN(TexturegroupGetStatus) {
  script::RValueSetReal(&r_result, -1);
  if (!IsString(p_args[0])) return;
  int32_t index = -1;
  const TextureGroup* group =
      GroupArgument(p_args, "texturegroup_load(): Texture group %s not found\n", &index);
  if (!group) return;
  const graphics::GroupStatus status = Graphics::Get()->texture_loads.GetGroupStatus(index);
  // An Unknown status is reported on the console but still returned as its number, so the script
  // gets a result in that case too.
  if (status == graphics::GroupStatus::Unknown)
    platform::DebugConsole().Output("texturegroup_load(): Texture group %s status can't be determined\n",
                                    group->name.c_str());
  script::RValueSetReal(&r_result, int32_t(status));
}

// ([explicit], [debug], [default sprite]): what is not given stays as it was.
TEXTURE_BUILTIN(TexturegroupSetMode) {
  script::RValueSetReal(&r_result, -1);
  // A reference to the stored setting, not a copy: when no second argument comes, the earlier
  // value is what reaches SetMode at the end.
  bool& debug = GetTextureDebugSettings().group_debug;
  // Handled before the graphics test, so the setting and the overlay's group information change
  // even when there is no graphics object.
  if (p_argc >= 2) {
    debug = script::ArgumentToBool(p_args, 1);
    OverlayMasksService().Get().ShowTextureGroupInfo(debug);
  }
  Graphics* graphics = Graphics::Get();
  if (!graphics) return;
  graphics::TextureLoadManager& loads = graphics->texture_loads;
  const bool explicit_mode = p_argc >= 1 ? script::ArgumentToBool(p_args, 0) : loads.IsExplicit();
  int32_t sprite = loads.PlaceholderSprite();
  if (p_argc >= 3) {
    sprite = script::ArgumentToInt32(p_args, 2);
    // A sprite that does not exist is replaced by -1, the default. If the script passes 500 and
    // there is no sprite 500, the message names 500 and SetMode receives -1.
    if (!SpriteExists(sprite)) {
      platform::DebugConsole().Output(
          "texturegroup_mode: Specified sprite %d does not exist, switching back to default\n", sprite);
      sprite = -1;
    }
  }
  loads.SetMode(explicit_mode, debug, sprite);
}

TEXTURE_BUILTIN(TextureDebugMessages) {
  script::RValueSetReal(&r_result, -1);
  // LogPage reads this level: 0 prints nothing, 1 prints pages that belong to a group, 2 and above
  // print the rest as well.
  GetTextureDebugSettings().level = script::ArgumentToInt32(p_args, 0);
}

#undef TEXTURE_BUILTIN

// One row of the registration table. argument_count is -1 for the built-ins with optional
// arguments, which look at p_argc themselves.
struct GroupRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

// A new built-in needs its function above and a row here; the registration loop picks it up.
constexpr GroupRow kGroupRows[] = {
    {"texture_is_ready", 1, TextureIsReady},
    {"texture_prefetch", 1, TexturePrefetch},
    {"texture_flush", 1, TextureFlush},
    {"texturegroup_get_textures", 1, TexturegroupGetTextures},
    {"texturegroup_get_sprites", 1, TexturegroupGetSprites},
    {"texturegroup_get_fonts", 1, TexturegroupGetFonts},
    {"texturegroup_get_tilesets", 1, TexturegroupGetTilesets},
    {"texturegroup_get_names", 0, TexturegroupGetNames},
    {"texturegroup_load", -1, TexturegroupLoad},
    {"texturegroup_unload", 1, TexturegroupUnload},
    {"texturegroup_get_status", 1, TexturegroupGetStatus},
    {"texturegroup_set_mode", -1, TexturegroupSetMode},
    {"texture_debug_messages", 1, TextureDebugMessages},
};

}  // namespace

void RegisterTextureGroupBuiltins() {
  for (const GroupRow& row : kGroupRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace sprite
