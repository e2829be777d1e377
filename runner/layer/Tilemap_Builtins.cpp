// The tilemap and tile built-ins: tilemaps read and written by cell and by pixel, their size,
// position, tile set and masks, the run-wide tilemap mask, the pure tile-word functions, and
// `draw_tile` / `draw_tilemap`.
//
// Every tilemap built-in first sets its default result, then checks its argument count (a wrong
// count is a runtime error), takes the target room and finds the tilemap element by the id in
// argument 0 (a number or a tilemap reference). A missing room or tilemap ends the call; the
// built-ins marked "reports" then say so on the debug console.
#include <algorithm>
#include <optional>

#include "runner/graphics/Graphics.h"
#include "runner/layer/Layer.h"
#include "runner/layer/Layer_Builtin_Args.h"
#include "runner/layer/Room_Render.h"
#include "runner/layer/Tilemap_Main.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace layer {

namespace {

using script::RValue;

// Gives the script built-ins below one signature. The two object parameters are unnamed, so a body
// cannot use them; DrawTile and TilesetGetUvs need the calling objects and write the signature out
// instead.
#define TILEMAP_BUILTIN(name) \
  void name(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_argc, RValue* p_args)

// Whether FindTilemap prints to the debug console when it finds no tilemap. The caller gets the
// same empty result either way.
enum class Missing { Silent, Reported };

// The result of a successful lookup: FindTilemap builds it only after checking the element, so
// tilemap is never null here. A built-in that dereferences layer has to test it first.
struct Found {
  world::CTilemapElement* tilemap;
  world::CLayer* layer;  // may be null
};

// The argument-count check: false after raising "<p_name>() - wrong number of arguments", or
// p_text when given.
bool CountIs(const char* p_name, int p_argc, int p_expected, const char* p_text = nullptr) {
  if (p_argc == p_expected) return true;
  // A ready-made text goes through "%s", so a percent sign in it would be printed rather than read
  // as a format. Callers pass one when their message differs from the standard wording, for
  // example by a trailing newline.
  if (p_text)
    script::ReportRuntimeError("%s", p_text);
  else
    script::ReportRuntimeError("%s() - wrong number of arguments", p_name);
  return false;
}

// The tilemap element that argument 0 names in the target room.
std::optional<Found> FindTilemap(const char* p_name, const RValue* p_args, Missing p_missing) {
  // The search is limited to the room that LayerTargetRoom gives. Without a room the lookup is
  // skipped, element stays null and the call ends as for an unknown id.
  world::CRoom* room = world::LayerTargetRoom();
  world::CLayer* layer = nullptr;
  world::CLayerElement* element =
      room ? world::CRoom::FindElementById(room, script::ArgumentToInt32(p_args, 0), &layer) : nullptr;
  // An id can belong to another kind of layer element. This test is what makes the static_cast
  // below valid, so it has to stay before it.
  if (!element || element->kind != world::LayerElementKind::kTilemap) {
    if (p_missing == Missing::Reported)
      platform::DebugConsole().OutputError("%s() - couldn't find specified tilemap\n", p_name);
    return std::nullopt;
  }
  // The layer reported by the search is preferred and the element's own link is the fallback. Both
  // can be null, in which case the tilemap is still returned without a layer.
  return Found{static_cast<world::CTilemapElement*>(element), layer ? layer : element->layer};
}

// Writes both the default and the final answer. A built-in sets its default first, so each early
// return leaves a defined result, and a later call replaces it.
void SetTilemapReal(RValue& r_result, double p_value) {
  script::RValueSetReal(&r_result, p_value);
}

// The tile index of a new word as the map would draw it.
uint32_t EffectiveIndex(const world::CTilemapElement& p_tilemap, uint32_t p_word) {
  // A bit has to be set in both masks to count. If the tilemap's mask clears bit 4 and bits 0 to 4
  // belong to the index, word 19 is judged as index 3. Range checks use this value, while the
  // stored word keeps its bits.
  return p_tilemap.mask & world::GlobalTilemapMask() & p_word & kTileIndexMask;
}

// Cells are stored row by row: in a map 10 wide, x 3 and y 2 is cell 2 * 10 + 3 = 23. Nothing is
// checked here, so callers first make sure the map has cells and the position is inside it. The
// product is taken in size_t so that a large map does not overflow 32 bits. The reference serves
// reads and writes.
uint32_t& CellAt(world::CTilemapElement& p_tilemap, int32_t p_x, int32_t p_y) {
  return p_tilemap.cells[size_t(p_y) * size_t(p_tilemap.width) + size_t(p_x)];
}

// The upper ends are exclusive: a map of 10 by 5 takes x from 0 to 9 and y from 0 to 4. Negative
// positions are refused before CellAt could turn them into huge indexes.
bool InsideMap(const world::CTilemapElement& p_tilemap, int32_t p_x, int32_t p_y) {
  return p_x >= 0 && p_x < p_tilemap.width && p_y >= 0 && p_y < p_tilemap.height;
}

// --- By cell ---------------------------------------------------------------------------------

TILEMAP_BUILTIN(TilemapGet) {
  SetTilemapReal(r_result, -1);
  if (!CountIs("tilemap_get", p_argc, 3)) return;
  std::optional<Found> found = FindTilemap("tilemap_get", p_args, Missing::Reported);
  if (!found) return;
  world::CTilemapElement& tilemap = *found->tilemap;
  // CellAt indexes the cell array directly, so a map without cells has to be turned away before
  // the position is used.
  if (!TilemapHasCells(tilemap))
    return script::ReportRuntimeError("tilemap_get() - tilemap element corrupted");
  const int32_t x = script::ArgumentToInt32(p_args, 1);
  const int32_t y = script::ArgumentToInt32(p_args, 2);
  // A position outside the map raises no error and leaves -1. The word is returned unsigned and
  // unmasked: 0x80000001 reads as 2147483649, whereas the tile-word functions further down would
  // give it as a negative number.
  if (InsideMap(tilemap, x, y)) SetTilemapReal(r_result, double(CellAt(tilemap, x, y)));
}

// The word is argument 1 and the cell follows in 2 and 3, whereas tilemap_get has the cell in 1
// and 2. The result turns true only once the cell has been written.
TILEMAP_BUILTIN(TilemapSet) {
  script::RValueSetBool(&r_result, false);
  if (!CountIs("tilemap_set", p_argc, 4, "tilemap_set() - wrong number of arguments\n")) return;
  std::optional<Found> found = FindTilemap("tilemap_set", p_args, Missing::Reported);
  if (!found) return;
  world::CTilemapElement& tilemap = *found->tilemap;
  const auto word = uint32_t(script::ArgumentToInt32(p_args, 1));
  const int32_t x = script::ArgumentToInt32(p_args, 2);
  const int32_t y = script::ArgumentToInt32(p_args, 3);
  // Unlike tilemap_get, an empty map here is only a console message and not a runtime error; the
  // result stays false.
  if (!TilemapHasCells(tilemap))
    return platform::DebugConsole().Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
  if (!InsideMap(tilemap, x, y)) return;
  // A missing tile set does not stop the write.
  const world::CBackground* tileset = world::FindBackgroundByIndex(tilemap.tileset_index);
  // The check uses the index left after both masks. A negative tile_count is raised to 0 first,
  // because cast to unsigned it would become a huge limit and let any index through; with 0 each
  // index is refused.
  if (tileset && EffectiveIndex(tilemap, word) >= uint32_t(std::max(tileset->tile_count, 0)))
    return platform::DebugConsole().Output("tilemap_set() - tile index outside tile set size\n");
  // The word is stored whole, including bits the masks hide at present. Changing a mask later
  // therefore changes what is drawn without rewriting the cells.
  CellAt(tilemap, x, y) = word;
  script::RValueSetBool(&r_result, true);
}

// The result is -1 whether or not the map was cleared, so a script cannot tell success from an
// unknown tilemap by it.
TILEMAP_BUILTIN(TilemapClear) {
  SetTilemapReal(r_result, -1);
  if (!CountIs("tilemap_clear", p_argc, 2)) return;
  std::optional<Found> found = FindTilemap("tilemap_clear", p_args, Missing::Silent);
  // A tilemap without a layer is left alone, although the fill itself does not use the layer.
  if (!found || !found->layer) return;
  if (!TilemapHasCells(*found->tilemap))
    return script::ReportRuntimeError("tilemap_clear() - tilemap element corrupted");
  const auto word = uint32_t(script::ArgumentToInt32(p_args, 1));
  // Flag bits in the word are copied to each cell along with the index, so clearing with a
  // mirrored tile fills the map with mirrored tiles. Width and height stay as they are.
  std::fill(found->tilemap->cells.begin(), found->tilemap->cells.end(), word);
}

// --- By pixel --------------------------------------------------------------------------------

// What a pixel built-in finds: the tilemap, its layer and tile set, and the cell under the point
// (none outside the map). Nothing when the call ends early (errors raised as the texts say).
struct PixelTarget {
  world::CTilemapElement* tilemap;
  std::optional<TilemapCell> cell;
};
// p_x_argument: where the point's x is (y follows); p_line_end ends the error texts.
std::optional<PixelTarget> FindPixel(const char* p_name, const RValue* p_args, int32_t p_x_argument,
                                     const char* p_line_end) {
  std::optional<Found> found = FindTilemap(p_name, p_args, Missing::Reported);
  // The pixel-to-cell conversion below dereferences the layer, so a tilemap without one ends the
  // call with the caller's default result.
  if (!found || !found->layer) return std::nullopt;
  world::CTilemapElement& tilemap = *found->tilemap;
  if (!TilemapHasCells(tilemap)) {
    script::ReportRuntimeError("%s() - tilemap element corrupted%s", p_name, p_line_end);
    return std::nullopt;
  }
  const world::CBackground* tileset = world::FindBackgroundByIndex(tilemap.tileset_index);
  // The conversion needs the tile set, so its absence is an error here, while tilemap_set carries
  // on without one. Callers that receive a PixelTarget can rely on the tile set having been found.
  if (!tileset) {
    script::ReportRuntimeError("%s() - could not find tileset for this map%s", p_name, p_line_end);
    return std::nullopt;
  }
  // The queries pass 1 because the point directly follows the tilemap. tilemap_set_at_pixel passes
  // 2, since its argument 1 is the word to write.
  const float x = script::ArgumentToFloat(p_args, p_x_argument);
  const float y = script::ArgumentToFloat(p_args, p_x_argument + 1);
  // A point outside the map still returns a target, but one with an empty cell. Callers therefore
  // test both: first the target, then its cell.
  return PixelTarget{&tilemap, TilemapCellAtPixel(tilemap, *found->layer, *tileset, x, y)};
}

// Selects at compile time which part of the found cell PixelQuery returns, so the three pixel
// queries share one body.
enum class PixelAnswer { Word, CellX, CellY };

// Sets -1, checks the count, finds the cell with FindPixel and then writes just the answer chosen
// by kAnswer. Because cell positions start at 0, -1 from the two position queries means that no
// cell was found.
template <PixelAnswer kAnswer>
void PixelQuery(const char* p_name, RValue& r_result, int p_argc, RValue* p_args) {
  SetTilemapReal(r_result, -1);
  if (!CountIs(p_name, p_argc, 3)) return;
  std::optional<PixelTarget> target = FindPixel(p_name, p_args, 1, "");
  if (!target || !target->cell) return;
  const TilemapCell cell = *target->cell;
  // The cell came from the pixel conversion, which gives none outside the map, so it goes to
  // CellAt without another InsideMap test.
  if constexpr (kAnswer == PixelAnswer::Word)
    SetTilemapReal(r_result, double(CellAt(*target->tilemap, cell.x, cell.y)));
  if constexpr (kAnswer == PixelAnswer::CellX) SetTilemapReal(r_result, cell.x);
  if constexpr (kAnswer == PixelAnswer::CellY) SetTilemapReal(r_result, cell.y);
}

// Returns the same raw, unsigned word as tilemap_get, with neither mask applied.
TILEMAP_BUILTIN(TilemapGetAtPixel) {
  PixelQuery<PixelAnswer::Word>("tilemap_get_at_pixel", r_result, p_argc, p_args);
}
TILEMAP_BUILTIN(TilemapGetCellXAtPixel) {
  PixelQuery<PixelAnswer::CellX>("tilemap_get_cell_x_at_pixel", r_result, p_argc, p_args);
}
TILEMAP_BUILTIN(TilemapGetCellYAtPixel) {
  PixelQuery<PixelAnswer::CellY>("tilemap_get_cell_y_at_pixel", r_result, p_argc, p_args);
}

// Arguments are the tilemap, the word, then x and y in pixels. The result is false until the write
// is done, also when the point lies outside the map.
TILEMAP_BUILTIN(TilemapSetAtPixel) {
  script::RValueSetBool(&r_result, false);
  if (!CountIs("tilemap_set_at_pixel", p_argc, 4)) return;
  std::optional<PixelTarget> target = FindPixel("tilemap_set_at_pixel", p_args, 2, "\n");
  if (!target || !target->cell) return;
  world::CTilemapElement& tilemap = *target->tilemap;
  const auto word = uint32_t(script::ArgumentToInt32(p_args, 1));
  // The tile set is looked up again because PixelTarget does not carry it. It is used without a
  // null test, since FindPixel has already ended the call if this index has no tile set.
  const world::CBackground* tileset = world::FindBackgroundByIndex(tilemap.tileset_index);
  if (EffectiveIndex(tilemap, word) >= uint32_t(std::max(tileset->tile_count, 0)))
    return platform::DebugConsole().Output("tilemap_set_at_pixel() - tile index outside tile set count\n");
  // As in tilemap_set, the masks only take part in the check above; the cell receives the word
  // exactly as given.
  CellAt(tilemap, target->cell->x, target->cell->y) = word;
  script::RValueSetBool(&r_result, true);
}

// --- Properties ------------------------------------------------------------------------------

// A query of one argument: the value p_read gives for the tilemap, -1 when there is none.
template <typename Read>
void Query(const char* p_name, RValue& r_result, int p_argc, RValue* p_args, Missing p_missing,
           Read&& p_read) {
  SetTilemapReal(r_result, -1);
  if (!CountIs(p_name, p_argc, 1)) return;
  // p_read has to write the result itself, usually through a captured r_result. It is not called
  // when the lookup fails, which is how the -1 survives.
  if (std::optional<Found> found = FindTilemap(p_name, p_args, p_missing)) p_read(*found->tilemap);
}
// A setter of two arguments: p_write takes the tilemap.
template <typename Write>
void Change(const char* p_name, RValue& r_result, int p_argc, RValue* p_args, Missing p_missing,
            Write&& p_write) {
  SetTilemapReal(r_result, -1);
  if (!CountIs(p_name, p_argc, 2)) return;
  // The write callbacks do not touch the result, so a setter returns -1 after a successful change
  // too. Argument 1 is read inside the callback, after the count check has shown that it exists.
  if (std::optional<Found> found = FindTilemap(p_name, p_args, p_missing)) p_write(*found->tilemap);
}

// Returns the stored index without looking the tile set up, so the answer can be an index that
// holds no tile set.
TILEMAP_BUILTIN(TilemapGetTileset) {
  Query("tilemap_get_tileset", r_result, p_argc, p_args, Missing::Silent,
        [&](const world::CTilemapElement& p_tilemap) { SetTilemapReal(r_result, p_tilemap.tileset_index); });
}
// Only the index changes, and the cells keep their words. Drawing looks the tile set up by this
// index each time, so the next draw uses the new one; an index without a tile set makes the map
// draw nothing.
TILEMAP_BUILTIN(TilemapTileset) {
  Change("tilemap_tileset", r_result, p_argc, p_args, Missing::Silent,
         [&](world::CTilemapElement& p_tilemap) {
           p_tilemap.tileset_index = script::ArgumentToInt32(p_args, 1);
         });
}

// One body for both sizes, with kWidth choosing the side. The size belongs to the tile set and not
// to the map, so an index without a tile set raises an error and leaves -1.
template <bool kWidth>
void TileSize(const char* p_name, RValue& r_result, int p_argc, RValue* p_args) {
  Query(p_name, r_result, p_argc, p_args, Missing::Silent, [&](const world::CTilemapElement& p_tilemap) {
    const world::CBackground* tileset = world::FindBackgroundByIndex(p_tilemap.tileset_index);
    if (!tileset) return script::ReportRuntimeError("%s() - could not find tileset for this map", p_name);
    SetTilemapReal(r_result, kWidth ? tileset->tile_width : tileset->tile_height);
  });
}
TILEMAP_BUILTIN(TilemapGetTileWidth) {
  TileSize<true>("tilemap_get_tile_width", r_result, p_argc, p_args);
}
TILEMAP_BUILTIN(TilemapGetTileHeight) {
  TileSize<false>("tilemap_get_tile_height", r_result, p_argc, p_args);
}

// The size is counted in cells. Multiply by tilemap_get_tile_width to get the width in pixels.
TILEMAP_BUILTIN(TilemapGetWidth) {
  Query("tilemap_get_width", r_result, p_argc, p_args, Missing::Silent,
        [&](const world::CTilemapElement& p_tilemap) { SetTilemapReal(r_result, p_tilemap.width); });
}
TILEMAP_BUILTIN(TilemapGetHeight) {
  Query("tilemap_get_height", r_result, p_argc, p_args, Missing::Silent,
        [&](const world::CTilemapElement& p_tilemap) { SetTilemapReal(r_result, p_tilemap.height); });
}
// Passes the current height on unchanged, so the two size setters can be called in either order
// and each alters one side only.
TILEMAP_BUILTIN(TilemapSetWidth) {
  Change("tilemap_set_width", r_result, p_argc, p_args, Missing::Silent,
         [&](world::CTilemapElement& p_tilemap) {
           TilemapResize(p_tilemap, script::ArgumentToInt32(p_args, 1), p_tilemap.height);
         });
}
TILEMAP_BUILTIN(TilemapSetHeight) {
  Change("tilemap_set_height", r_result, p_argc, p_args, Missing::Silent,
         [&](world::CTilemapElement& p_tilemap) {
           TilemapResize(p_tilemap, p_tilemap.width, script::ArgumentToInt32(p_args, 1));
         });
}
// The tilemap's own position, without the layer's offset. DrawTilemapElement adds the two when it
// draws the map as part of its layer.
TILEMAP_BUILTIN(TilemapGetX) {
  Query("tilemap_get_x", r_result, p_argc, p_args, Missing::Silent,
        [&](const world::CTilemapElement& p_tilemap) { SetTilemapReal(r_result, p_tilemap.x); });
}
TILEMAP_BUILTIN(TilemapGetY) {
  Query("tilemap_get_y", r_result, p_argc, p_args, Missing::Silent,
        [&](const world::CTilemapElement& p_tilemap) { SetTilemapReal(r_result, p_tilemap.y); });
}
// The position goes through a float, so it reads back rounded to that precision: 0.1 comes back as
// about 0.1000000015.
TILEMAP_BUILTIN(TilemapX) {
  Change("tilemap_x", r_result, p_argc, p_args, Missing::Silent,
         [&](world::CTilemapElement& p_tilemap) { p_tilemap.x = script::ArgumentToFloat(p_args, 1); });
}
TILEMAP_BUILTIN(TilemapY) {
  Change("tilemap_y", r_result, p_argc, p_args, Missing::Silent,
         [&](world::CTilemapElement& p_tilemap) { p_tilemap.y = script::ArgumentToFloat(p_args, 1); });
}
// Returns the frame as stored, neither truncated nor wrapped into the tile set's animation;
// DrawTilemapElement does both on its own copy when drawing.
TILEMAP_BUILTIN(TilemapGetFrame) {
  Query("tilemap_get_frame", r_result, p_argc, p_args, Missing::Reported,
        [&](const world::CTilemapElement& p_tilemap) { SetTilemapReal(r_result, p_tilemap.frame); });
}
TILEMAP_BUILTIN(TilemapGetMask) {
  Query("tilemap_get_mask", r_result, p_argc, p_args, Missing::Silent,
        [&](const world::CTilemapElement& p_tilemap) { SetTilemapReal(r_result, p_tilemap.mask); });
}
// The mask is applied when cells are drawn or a new index is checked. The stored words stay as
// they are, so restoring the former mask brings the former picture back.
TILEMAP_BUILTIN(TilemapSetMask) {
  Change("tilemap_set_mask", r_result, p_argc, p_args, Missing::Reported,
         [&](world::CTilemapElement& p_tilemap) { p_tilemap.mask = script::ArgumentToUInt32(p_args, 1); });
}

// Takes no arguments and looks no tilemap up, so there is nothing to check and no default to set
// first.
TILEMAP_BUILTIN(TilemapGetGlobalMask) {
  SetTilemapReal(r_result, world::GlobalTilemapMask());
}
// Argument 0 is the mask itself here and not a tilemap. The value is combined with each tilemap's
// own mask during drawing, and it also applies to single tiles drawn by draw_tile.
TILEMAP_BUILTIN(TilemapSetGlobalMask) {
  SetTilemapReal(r_result, -1);
  if (!CountIs("tilemap_set_global_mask", p_argc, 1)) return;
  world::SetGlobalTilemapMask(script::ArgumentToUInt32(p_args, 0));
}

// --- Tile words ------------------------------------------------------------------------------

// The word of argument 0 through p_work, as a signed 32-bit number (bit 31 set reads negative).
template <typename Work>
void TileWord(const char* p_count_text, RValue& r_result, int p_argc, int p_expected, Work&& p_work) {
  SetTilemapReal(r_result, -1);
  // The name can be null because each caller passes a full text, and CountIs prefers that text
  // over the name.
  if (!CountIs(nullptr, p_argc, p_expected, p_count_text)) return;
  // p_work reads the arguments, so it runs only after the count check. The cast to a signed number
  // makes 0x80000001 come out as -2147483647.
  SetTilemapReal(r_result, double(int32_t(p_work())));
}
// Defines a one-argument tile function: the expression sees the argument as an unsigned variable
// called word. The -1 default, the count check and the signed result come from TileWord.
#define TILE_GET(name, text, expression)                              \
  TILEMAP_BUILTIN(name) {                                             \
    TileWord(text, r_result, p_argc, 1, [&] {                         \
      const auto word = uint32_t(script::ArgumentToInt32(p_args, 0)); \
      return uint32_t(expression);                                    \
    });                                                               \
  }
// The flag tests give 1 or 0 rather than the raw bit, which would otherwise depend on the flag's
// place in the word. TileSetEmpty also fits this form, as it takes only a word: it clears the
// index bits and keeps all the others, flags included.
TILE_GET(TileGetIndex, "tilemap_tile_get_index() - wrong number of arguments", TileIndex(word))
TILE_GET(TileGetEmpty, "tilemap_tile_get_empty() - wrong number of arguments", TileIsEmpty(word) ? 1 : 0)
TILE_GET(TileGetMirror, "tilemap_tile_get_mirror() - wrong number of arguments", (word & kTileMirror) ? 1 : 0)
TILE_GET(TileGetFlip, "tilemap_tile_get_flip() - wrong number of arguments", (word & kTileFlip) ? 1 : 0)
TILE_GET(TileGetRotate, "tilemap_tile_get_rotate() - wrong number of arguments", (word & kTileRotate) ? 1 : 0)
TILE_GET(TileSetEmpty, "tile_set_empty() - wrong number of arguments", word & ~kTileIndexMask)
#undef TILE_GET

TILEMAP_BUILTIN(TileSetIndex) {
  // Argument 0 is the word and argument 1 the new index. The function is pure: it returns a new
  // word, and a map changes only if the script writes that word back with tilemap_set.
  TileWord("tile_set_index() - wrong number of arguments", r_result, p_argc, 2, [&] {
    return TileWithIndex(uint32_t(script::ArgumentToInt32(p_args, 0)),
                         uint32_t(script::ArgumentToInt32(p_args, 1)));
  });
}
// The flag is set when argument 1 is above 0.5.
template <uint32_t kFlag>
void TileSetFlag(const char* p_count_text, RValue& r_result, int p_argc, RValue* p_args) {
  // The comparison is strict: 1 turns the flag on, while 0.5, 0 and -1 all count as off.
  TileWord(p_count_text, r_result, p_argc, 2, [&] {
    return TileWithFlag(uint32_t(script::ArgumentToInt32(p_args, 0)), kFlag,
                        script::ArgumentToFloat(p_args, 1) > 0.5f);
  });
}
// The flag is a template argument, so mirror, flip and rotate share the count check and the
// threshold and differ only in their bit and error text.
TILEMAP_BUILTIN(TileSetMirror) {
  TileSetFlag<kTileMirror>("tile_set_mirror() - wrong number of arguments", r_result, p_argc, p_args);
}
TILEMAP_BUILTIN(TileSetFlip) {
  TileSetFlag<kTileFlip>("tile_set_flip() - wrong number of arguments", r_result, p_argc, p_args);
}
TILEMAP_BUILTIN(TileSetRotate) {
  TileSetFlag<kTileRotate>("tile_set_rotate() - wrong number of arguments", r_result, p_argc, p_args);
}

// --- Drawing ---------------------------------------------------------------------------------

// The depth single tiles and free tilemaps are drawn at: the forced depth when it is on, else
// p_depth kept within the depth range.
float DrawDepth(float p_depth) {
  const ForcedDrawDepth& forced = GetForcedDrawDepth();
  // A forced depth is used exactly as set, without being kept within the depth range.
  return forced.on ? forced.depth : ClampDepth(p_depth);
}

// Gives 0 when there is no renderer, so callers need no test of their own.
float CurrentDrawDepth() {
  graphics::Graphics* renderer = graphics::Graphics::Get();
  return renderer ? renderer->CurrentDrawDepth() : 0.0f;
}

// The calling instance's depth, or the current draw depth when no instance calls.
float SelfDrawDepth(script::VVObjectBase* p_self) {
  // The calling object need not be an instance; it may be something else that runs script. A null
  // here selects the renderer's depth instead.
  const world::CInstance* instance = world::InstanceFromObject(p_self);
  return instance ? world::InstanceDepth(*instance) : CurrentDrawDepth();
}

// Arguments are the tile set, the word, the frame, then x and y. No tilemap takes part, so only
// the run-wide mask applies, and the depth comes from the calling instance.
void DrawTile(RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase*, int p_argc,
              RValue* p_args) {
  SetTilemapReal(r_result, -1);
  if (!CountIs("draw_tile", p_argc, 5)) return;
  const int32_t index = script::ArgumentToInt32(p_args, 0);
  const world::CBackground* tileset = world::FindBackgroundByIndex(index);
  if (!tileset)
    return platform::DebugConsole().OutputError("draw_tile() - couldn't find specified tilemap\n");
  const auto word = uint32_t(script::ArgumentToInt32(p_args, 1));
  // The index is tested before any mask; DrawTilesetTile applies the run-wide mask to the word
  // afterwards and tests the masked index again.
  if (TileIndex(word) >= uint32_t(std::max(tileset->tile_count, 0)))
    return platform::DebugConsole().Output("draw_tile() - tile index outside tile set count\n");
  DrawTilesetTile(tileset, index, word, script::ArgumentToInt32(p_args, 2),
                  script::ArgumentToFloat(p_args, 3), script::ArgumentToFloat(p_args, 4),
                  DrawDepth(SelfDrawDepth(p_self)));
}

// Draws an existing tilemap at a position given by the script. Its layer is not needed, so unlike
// the pixel built-ins it accepts a tilemap without one.
TILEMAP_BUILTIN(DrawTilemap) {
  SetTilemapReal(r_result, -1);
  if (!CountIs("draw_tilemap", p_argc, 3)) return;
  std::optional<Found> found = FindTilemap("draw_tilemap", p_args, Missing::Reported);
  if (!found) return;
  if (!TilemapHasCells(*found->tilemap))
    return script::ReportRuntimeError("draw_tilemap() - tilemap element corrupted");
  graphics::Graphics* renderer = graphics::Graphics::Get();
  if (!renderer) return;
  // The null layer tells DrawTilemapElement to use the position and depth passed here. With a
  // layer it would replace them by the layer's offset, the tilemap's own position and the current
  // draw depth.
  DrawTilemapElement(renderer->view_bounds, nullptr, *found->tilemap, script::ArgumentToFloat(p_args, 1),
                     script::ArgumentToFloat(p_args, 2), DrawDepth(CurrentDrawDepth()));
}

// The tile set argument 0 names; null after raising the texture built-ins' error for an index
// that holds no tile set.
const world::CBackground* TextureTileset(RValue* p_args) {
  const int32_t index = script::ArgumentToInt32(p_args, 0);
  // Existence is tested first so that a bad index raises the error. Callers still test the
  // pointer, because null is how they learn that the error was raised.
  if (!world::BackgroundExists(index)) {
    script::ReportRuntimeError("Trying to get texture from non-existing tileset.");
    return nullptr;
  }
  return world::FindBackgroundByIndex(index);
}

// The tile set's texture as the texture built-ins take it: a pointer to its page entry, or its
// page index as a number when it has no entry (never a number dressed as a pointer).
void SetTilesetTexture(RValue& r_result, const world::CBackground& p_tileset) {
  const world::BackgroundTexture texture = p_tileset.GetTexture();
  // Whatever the slot held is released before one of the init calls gives it a new value.
  // TilesetGetUvs relies on this function as well, to fill its temporary.
  script::RValueFree(&r_result);
  if (texture.entry != nullptr)
    script::RValueInitPtr(&r_result, texture.entry);
  else
    script::RValueInitReal(&r_result, texture.texture);
}

// Sets no default of its own: when the index holds no tile set, the error is raised and r_result
// keeps what it held.
TILEMAP_BUILTIN(TilesetGetTexture) {
  (void)p_argc;
  if (const world::CBackground* tileset = TextureTileset(p_args)) SetTilesetTexture(r_result, *tileset);
}

// The tile set's texture coordinates are those texture_get_uvs gives for its texture, so the
// call goes through that built-in.
void TilesetGetUvs(RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other, int,
                   RValue* p_args) {
  const world::CBackground* tileset = TextureTileset(p_args);
  int32_t index = -1;
  // The tile set is resolved before the function lookup, so a bad index raises its error in any
  // case. If the other built-in is not registered, the call ends without touching the result.
  if (tileset == nullptr || !script::FindFunctionIndexByName("texture_get_uvs", &index)) return;
  script::ScopedRValue texture;
  SetTilesetTexture(*texture.Get(), *tileset);
  // The temporary is passed as the only argument, hence the count of 1. It is a scoped value, so
  // it lives until this call has returned and is then released.
  script::BuiltinFunctionAt(index)->function(r_result, p_self, p_other, 1, texture.Get());
}

#undef TILEMAP_BUILTIN

// Joins script names to the functions above. The two functions for a tile set's name and info come
// from world and are only listed here.
constexpr LayerBuiltinRow kRows[] = {
    {"tilemap_tileset", 2, TilemapTileset},
    {"tilemap_x", 2, TilemapX},
    {"tilemap_y", 2, TilemapY},
    {"tilemap_set", 4, TilemapSet},
    {"tilemap_set_at_pixel", 4, TilemapSetAtPixel},
    {"tileset_get_texture", 1, TilesetGetTexture},
    {"tileset_get_uvs", 1, TilesetGetUvs},
    {"tileset_get_name", 1, world::TilesetGetName},
    {"tileset_get_info", 1, world::TilesetGetInfo},
    {"tilemap_get_tileset", 1, TilemapGetTileset},
    {"tilemap_get_tile_width", 1, TilemapGetTileWidth},
    {"tilemap_get_tile_height", 1, TilemapGetTileHeight},
    {"tilemap_get_width", 1, TilemapGetWidth},
    {"tilemap_get_height", 1, TilemapGetHeight},
    {"tilemap_set_width", 1, TilemapSetWidth},
    {"tilemap_set_height", 1, TilemapSetHeight},
    {"tilemap_get_x", 1, TilemapGetX},
    {"tilemap_get_y", 1, TilemapGetY},
    {"tilemap_get", 3, TilemapGet},
    {"tilemap_get_at_pixel", 3, TilemapGetAtPixel},
    {"tilemap_get_cell_x_at_pixel", 3, TilemapGetCellXAtPixel},
    {"tilemap_get_cell_y_at_pixel", 3, TilemapGetCellYAtPixel},
    {"tilemap_clear", 2, TilemapClear},
    {"draw_tilemap", 3, DrawTilemap},
    {"draw_tile", 5, DrawTile},
    {"tilemap_set_global_mask", 1, TilemapSetGlobalMask},
    {"tilemap_get_global_mask", 0, TilemapGetGlobalMask},
    {"tilemap_set_mask", 2, TilemapSetMask},
    {"tilemap_get_mask", 1, TilemapGetMask},
    {"tilemap_get_frame", 1, TilemapGetFrame},
    {"tile_set_empty", 1, TileSetEmpty},
    {"tile_set_index", 2, TileSetIndex},
    {"tile_set_flip", 2, TileSetFlip},
    {"tile_set_mirror", 2, TileSetMirror},
    {"tile_set_rotate", 2, TileSetRotate},
    {"tile_get_empty", 1, TileGetEmpty},
    {"tile_get_index", 1, TileGetIndex},
    {"tile_get_flip", 1, TileGetFlip},
    {"tile_get_mirror", 1, TileGetMirror},
    {"tile_get_rotate", 1, TileGetRotate},
};

}  // namespace

// Returns a view and not a copy. It stays valid for the whole run because kRows has static
// storage.
std::span<const LayerBuiltinRow> TilemapBuiltins() {
  return kRows;
}

}  // namespace layer
