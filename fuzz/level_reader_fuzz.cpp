// Fuzz harness of the level reader: any bytes go to ParseLevel, which must not crash, must not throw and
// must either give a level the board can use as it stands or one readable error line.
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_harness.h"
#include "kinds/item_type.h"
#include "level/level_data.h"
#include "level/level_parser.h"
#include "level/tile_names.h"
#include "platform/log.h"
#include "platform/random.h"

namespace crumble::fuzz {

inline constexpr std::string_view kLevelSource = "levels/fuzz";

// The names a run has after loading any shipped level: the shared tileset.
inline const TileNameTable& SharedTilesetNames() {
    static const TileNameTable names = [] {
        TileNameTable t;
        for (size_t id = 0; id < kTilesetTileCount; ++id)
            t.emplace(std::to_string(id), std::string(TilesetTileName(id)));
        return t;
    }();
    return names;
}

inline bool IsOneLineFromSource(const std::string& line) {
    const std::string prefix = std::string(kLevelSource) + ": ";
    return line.size() > prefix.size() && line.compare(0, prefix.size(), prefix) == 0 &&
           line.find_first_of("\r\n") == std::string::npos;
}

template <typename E>
bool AllWithin(const std::vector<E>& values, int32_t low, int32_t high) {
    for (const E v : values) {
        const auto n = static_cast<int32_t>(v);
        if (n < low || n > high) return false;
    }
    return true;
}

// Enabled colours: strictly ascending colour numbers 1..6 whose types are `typeOf(colour)`.
template <typename TypeOf>
bool ColoursInOrder(const std::vector<ITEM_TYPE>& types, TypeOf typeOf) {
    int32_t previous = 0;
    for (const ITEM_TYPE t : types) {
        int32_t colour = 0;
        for (int32_t c = previous + 1; c <= 6 && colour == 0; ++c) {
            if (typeOf(c) == t) colour = c;
        }
        if (colour == 0) return false;
        previous = colour;
    }
    return true;
}

inline int64_t DrawableWeight(const std::vector<ITEM_TYPE>& types, const std::vector<int32_t>& weights) {
    int64_t sum = 0;
    for (size_t k = 0; k < types.size() && k < weights.size(); ++k) sum += weights[k] > 0 ? weights[k] : 0;
    return sum;
}

inline bool DrawnFrom(ITEM_TYPE drawn, const std::vector<ITEM_TYPE>& types,
                      const std::vector<int32_t>& weights) {
    for (size_t k = 0; k < types.size() && k < weights.size(); ++k) {
        if (types[k] == drawn && weights[k] > 0) return true;
    }
    return false;
}

// The properties of one reader result, given the names it was started with. Exposed apart from the
// harness so a test can show that a broken result is caught.
inline std::string CheckLevelResult(const LevelParseResult& r, const TileNameTable& known) {
    Findings f;
    if (!r.ok()) {
        f.Expect(IsOneLineFromSource(r.error),
                 "the error is not one line starting with the source name: " + r.error);
        f.Expect(r.warnings.empty(), "a failed read also gave warnings");
        return f.Take();
    }
    const LevelData& l = r.level;
    if (!f.Expect(l.column >= 1 && l.row >= 1, "a level of " + std::to_string(l.column) + " x " +
                                                   std::to_string(l.row) + " cells was accepted"))
        return f.Take();
    const int64_t cells = int64_t{l.column} * l.row;
    f.Expect(cells <= std::numeric_limits<int32_t>::max(), "a board of more than 2^31 cells was accepted");
    const auto n = static_cast<size_t>(cells);
    f.Expect(l.tileLayerData.size() == n && l.waffleLayerData.size() == n && l.itemLayerData.size() == n &&
                 l.cageLayerData.size() == n,
             "a layer does not hold width x height = " + std::to_string(n) + " cells");
    f.Expect(AllWithin(l.tileLayerData, 0, static_cast<int32_t>(TILE_TYPE::DARD_TILE)),
             "the tile layer holds a value outside TILE_TYPE");
    f.Expect(AllWithin(l.waffleLayerData, 0, static_cast<int32_t>(WAFFLE_TYPE::WAFFLE_3)),
             "the waffle layer holds a value outside WAFFLE_TYPE");
    f.Expect(AllWithin(l.itemLayerData, 0, kItemTypeCount - 1),
             "the item layer holds a value outside ITEM_TYPE");
    f.Expect(AllWithin(l.cageLayerData, 0, static_cast<int32_t>(CAGE_TYPE::CAGE_1)),
             "the cage layer holds a value outside CAGE_TYPE");

    // Colour lists: parallel, in colour order, and a cookie can always be drawn.
    f.Expect(!l.usingCookies.empty(), "a level without a cookie colour was accepted");
    f.Expect(l.usingCookies.size() == l.usingColors.size(), "usingCookies and usingColors differ in length");
    for (size_t k = 0; k < l.usingCookies.size() && k < l.usingColors.size(); ++k) {
        f.Expect(ItemKind::CookieOfColor(l.usingColors[k]) == l.usingCookies[k],
                 "usingCookies entry " + std::to_string(k) + " is not the cookie of usingColors entry");
    }
    f.Expect(ColoursInOrder(l.usingCookies, ItemKind::CookieOfColor),
             "the cookie colours are not in colour order");
    f.Expect(ColoursInOrder(l.usingGingerbreads, ItemKind::GingerbreadOfColor),
             "the gingerbread colours are not in colour order");
    // Weights past the enabled colours come only from a flag past the sixth colour, which is warned about.
    f.Expect(l.cookieWeight.size() >= l.usingCookies.size(), "fewer cookie weights than cookie colours");
    f.Expect(l.gingerbreadWeight.size() >= l.usingGingerbreads.size(),
             "fewer gingerbread weights than gingerbread colours");
    if (l.cookieWeight.size() > l.usingCookies.size() ||
        l.gingerbreadWeight.size() > l.usingGingerbreads.size()) {
        bool warned = false;
        for (const std::string& w : r.warnings)
            warned = warned || w.find("past the sixth") != std::string::npos;
        f.Expect(warned, "a weight without a colour was kept without a warning");
    }
    const int64_t drawable = DrawableWeight(l.usingCookies, l.cookieWeight);
    f.Expect(drawable > 0 && drawable <= std::numeric_limits<int32_t>::max(),
             "the drawable cookie weight " + std::to_string(drawable) + " is not in 1..2^31-1");
    f.Expect(DrawableWeight(l.usingGingerbreads, l.gingerbreadWeight) <= std::numeric_limits<int32_t>::max(),
             "the drawable gingerbread weight exceeds 2^31-1");

    // The board's draws must come out of these lists: never NONE for cookies, never a colour of weight 0.
    const LogCapture quiet;  // an empty gingerbread pool is logged on every draw
    Random random(static_cast<uint64_t>(cells) * 31 + l.moves);
    const bool gingerbreadDrawable = DrawableWeight(l.usingGingerbreads, l.gingerbreadWeight) > 0;
    for (int i = 0; i < 4; ++i) {
        const ITEM_TYPE cookie = l.RandomCookie(random);
        f.Expect(DrawnFrom(cookie, l.usingCookies, l.cookieWeight),
                 "RandomCookie gave a type that is not an enabled colour with a positive weight");
        const ITEM_TYPE ginger = l.RandomGingerbread(random);
        f.Expect(gingerbreadDrawable ? DrawnFrom(ginger, l.usingGingerbreads, l.gingerbreadWeight)
                                     : ginger == ITEM_TYPE::NONE,
                 "RandomGingerbread gave a type outside the enabled gingerbread colours");
    }

    for (int slot = 1; slot <= 4; ++slot) {
        const auto t = static_cast<int32_t>(l.TargetType(slot));
        f.Expect(
            t >= 0 && t <= static_cast<int32_t>(TARGET_TYPE::ROCK_CANDY),
            "target " + std::to_string(slot) + " has type " + std::to_string(t) + " outside TARGET_TYPE");
        // A slot of no kind never counts down: with an amount the level could never be won.
        f.Expect(l.TargetType(slot) != TARGET_TYPE::NONE || l.TargetAmount(slot) == 0,
                 "target " + std::to_string(slot) + " has no kind but an amount of " +
                     std::to_string(l.TargetAmount(slot)));
    }

    // Fewer than three colours that refills can draw (enabled, weight above 0) cascade without end.
    size_t drawableColours = 0;
    for (size_t k = 0; k < l.usingCookies.size() && k < l.cookieWeight.size(); ++k)
        if (l.cookieWeight[k] > 0) ++drawableColours;
    if (drawableColours < 3) {
        bool warned = false;
        for (const std::string& w : r.warnings)
            warned = warned || w.find("refills make lines without end") != std::string::npos;
        f.Expect(warned, "only " + std::to_string(drawableColours) + " drawable colours, without a warning");
    }

    // Known tile ids keep the names of the earlier loads.
    for (const auto& [id, name] : known) {
        const auto it = r.names.find(id);
        f.Expect(it != r.names.end() && it->second == name, "tile id " + id + " lost its earlier name");
    }
    for (const std::string& w : r.warnings)
        f.Expect(IsOneLineFromSource(w), "a warning is not one line starting with the source name: " + w);
    return f.Take();
}

inline std::string RunLevelReader(std::span<const std::uint8_t> input) {
    const std::string_view text = AsText(input);
    // Once as the first level of a run, once after the shipped levels have named the shared tileset.
    const LevelParseResult first = ParseLevel(text, kLevelSource, {});
    if (std::string finding = CheckLevelResult(first, {}); !finding.empty()) return "first load: " + finding;
    // The JSON reader stops at a NUL byte; whatever follows one must not pass unread.
    if (first.ok() && text.find('\0') != std::string_view::npos) return "a text with a NUL byte loaded";
    const LevelParseResult later = ParseLevel(text, kLevelSource, SharedTilesetNames());
    if (std::string finding = CheckLevelResult(later, SharedTilesetNames()); !finding.empty())
        return "load after the shared tileset: " + finding;
    return {};
}

CRUMBLE_FUZZ_HARNESS("level", RunLevelReader)

}  // namespace crumble::fuzz
