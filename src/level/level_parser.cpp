/*
 * Turns the JSON text of a Tiled map into layer values, colour lists, targets and tile names, or
 * into one error message that names the spot. ParseLevel creates a LevelReader, which checks the
 * raw text, parses it and then reads size, tileset, layers and properties in that order, because
 * later steps use what earlier ones stored. The first problem throws a LevelError, which
 * ParseLevel turns into the result's error. The reader writes straight into the result, so after a
 * failure its level may be half filled and the caller has to look at ok() first. Oddities that do
 * not stop a load are collected as warnings.
 */
#include "level/level_parser.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "level/tile_names.h"
#include "platform/json_depth.h"

namespace crumble {

namespace {

using Json = nlohmann::ordered_json;

// Thrown only inside the reader and turned into LevelParseResult::error at its top.
struct LevelError {
    std::string message;
};

// The two failures are kept apart so that a message can say whether the text was no number at all
// or a number too large to hold.
enum class IntegerText { kOk, kNotInteger, kOutOfRange };

// These are the six blanks of the C locale, written out so that the answer depends neither on the
// current locale nor on the sign of char.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Accepts blanks around the number, one optional sign and decimal digits. " +12 " gives 12, while
// "1 2", "0x10" and "1.5" are not integers. `out` is written only when the result is kOk.
IntegerText ReadIntegerText(std::string_view text, int32_t& out) {
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    bool negative = false;
    if (b < e && (text[b] == '+' || text[b] == '-')) {
        negative = text[b] == '-';
        ++b;
    }
    // Catches empty text, blanks alone and a bare sign. The digit loop would run zero times for
    // them and report a valid 0.
    if (b == e) return IntegerText::kNotInteger;
    // Stop accumulating once past the 32-bit range, but keep checking that the rest is digits so that
    // "99999999999x" is reported as not an integer rather than as too large.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    bool tooLarge = false;
    for (size_t i = b; i < e; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return IntegerText::kNotInteger;
        // kLimit is 2147483648, the magnitude of the smallest 32-bit integer, so "-2147483648"
        // passes here and a positive 2147483648 is left to the range test below. `value` is at
        // most kLimit before each multiplication, so the 64-bit product cannot overflow.
        if (!tooLarge) {
            value = value * 10 + (c - '0');
            if (value > kLimit) tooLarge = true;
        }
    }
    if (negative) value = -value;
    if (tooLarge || value > std::numeric_limits<int32_t>::max() ||
        value < std::numeric_limits<int32_t>::min())
        return IntegerText::kOutOfRange;
    out = static_cast<int32_t>(value);
    return IntegerText::kOk;
}

// A JSON value as it appears in the file, shortened so that one line stays readable.
std::string Show(const Json& v) {
    // Compact form on one line, with strings in quotes so that blanks stay visible. The replace
    // handler substitutes invalid UTF-8, where the default handler would throw while an error
    // message is being built.
    std::string s = v.dump(-1, ' ', false, Json::error_handler_t::replace);
    constexpr size_t kMax = 60;
    if (s.size() > kMax) s = s.substr(0, kMax) + "...";
    return s;
}

std::string Quote(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// Bounds of what a level may ask for. Every sum the board forms from them (scores against star
// thresholds, targets plus extra marshmallow, counts per cell) then stays far inside 32 bits, and
// the largest boards of the game fit with room to spare.
constexpr int32_t kMaxBoardSide = 20;
constexpr int32_t kMaxMoves = 999;
constexpr int32_t kMaxStarScore = 100'000'000;
constexpr int32_t kMaxTargetAmount = 9'999;
// ReadColorLists tests its position against a literal 5 for the same six colours, so the two have
// to change together.
constexpr int32_t kCookieColors = 6;
constexpr int32_t kCollectibleNumbers = 20;
// Fewer cookie colours than this, and refills make lines without end.
constexpr size_t kMinPlayableColors = 3;

// Checked access to JSON values: a method returns a usable value or throws through Fail with the
// source name in front. The `where` arguments are ready-made phrases for the message, such as
// member "width". The source name is the sole state, so one Reader serves a whole level.
class Reader {
  public:
    explicit Reader(std::string_view source) : source_(source) {}

    // Being noreturn, it lets Int and ListInt end in a failure without a return value, and lets a
    // switch case that fails do without a break.
    [[noreturn]] void Fail(const std::string& what) const { throw LevelError{source_ + ": " + what}; }
    // The same prefix as Fail but without the throw, for warnings.
    std::string Note(const std::string& what) const { return source_ + ": " + what; }

    // The text form of a scalar read as a 32-bit integer.
    int32_t Int(const Json& v, const std::string& where) const {
        // Unsigned values go first because the library's is_number_integer is true for them as
        // well. Read as a signed 64-bit number, 18446744073709551615 would become -1 and pass the
        // range test.
        if (v.is_number_unsigned()) {
            const auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                Fail(where + ": " + Show(v) + " is out of the 32-bit integer range");
            return static_cast<int32_t>(u);
        }
        if (v.is_number_integer()) {
            const auto i = v.get<int64_t>();
            if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
                Fail(where + ": " + Show(v) + " is out of the 32-bit integer range");
            return static_cast<int32_t>(i);
        }
        // A number written as text is accepted too, under the rules of ReadIntegerText: "20" and "
        // 20 " both give 20.
        if (v.is_string()) {
            int32_t out = 0;
            switch (ReadIntegerText(v.get_ref<const std::string&>(), out)) {
                case IntegerText::kOk:
                    return out;
                case IntegerText::kOutOfRange:
                    Fail(where + ": " + Show(v) + " is out of the 32-bit integer range");
                case IntegerText::kNotInteger:
                    break;
            }
            Fail(where + ": " + Show(v) + " is not an integer");
        }
        // What is left is a float, a boolean, null, an array or an object. 20.0 is refused as
        // well, since the parser stores it as a float. Arrays and objects are described by type
        // instead of being printed.
        if (v.is_structured()) Fail(where + " must be a number or a string, found " + v.type_name());
        Fail(where + ": " + Show(v) + " is not an integer");
    }

    // One element of a comma list read as an integer.
    int32_t ListInt(const std::string& element, const std::string& where, size_t index) const {
        int32_t out = 0;
        // Positions are counted from 1 in messages, so index 0 is reported as element 1.
        const std::string at = where + " element " + std::to_string(index + 1);
        switch (ReadIntegerText(element, out)) {
            case IntegerText::kOk:
                return out;
            case IntegerText::kOutOfRange:
                Fail(at + ": " + Show(Json(element)) + " is out of the 32-bit integer range");
            case IntegerText::kNotInteger:
                break;
        }
        // The element is wrapped as a JSON string so that Show prints it in quotes; an empty
        // element then appears as "" in the message.
        Fail(at + ": " + Show(Json(element)) + " is not an integer");
    }

    // The reference points into `v`, so the document that holds `v` has to outlive the result.
    // `what` lets a caller describe the expected text more closely, as ListText does.
    const std::string& String(const Json& v, const std::string& where, const char* what = "a string") const {
        if (!v.is_string()) Fail(where + " must be " + what + ", found " + v.type_name());
        return v.get_ref<const std::string&>();
    }

    // The reference points into `object`. A member that holds null counts as present here, unlike
    // in Optional, and it is up to the caller's type check to refuse it.
    const Json& Required(const Json& object, const char* key, const std::string& where) const {
        const auto it = object.find(key);
        if (it == object.end()) Fail(where + " is missing");
        return *it;
    }

  private:
    std::string source_;
};

std::string Member(std::string_view name) {
    return "member " + Quote(name);
}
std::string Property(std::string_view name) {
    return "property " + Quote(name);
}

// A property that may be left out; JSON null counts as left out.
const Json* Optional(const Json& props, const char* key) {
    const auto it = props.find(key);
    if (it == props.end() || it->is_null()) return nullptr;
    return &*it;
}

// Reads one level into one result. `out` has to outlive the reader, which fills its level, names
// and warnings in place. The Read... steps are not independent: cell names need the width, layer
// values need the tile names and some property bounds need the cell count.
class LevelReader {
  public:
    LevelReader(std::string_view source, const TileNameTable& known, LevelParseResult& out)
        : r_(source), out_(out), level_(out.level) {
        // Works on a copy, so the caller's table stays as it was if this file is refused halfway
        // through its tileset.
        out_.names = known;
    }

    void Read(std::string_view text) {
        // Depth is measured on the raw text, before a document exists. Copying and dumping a JSON
        // value recurse once per nesting level, so unlimited nesting could exhaust the stack.
        if (JsonNestsDeeperThan(text))
            r_.Fail("not a level file: arrays and objects nest deeper than " + std::to_string(kMaxJsonDepth) +
                    " levels");
        // The JSON reader takes a NUL byte for the end of the text, so whatever follows one (the rest
        // of a damaged file) would pass unread.
        if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
            r_.Fail("not valid JSON: a NUL byte at byte " + std::to_string(nul + 1) + " of " +
                    std::to_string(text.size()));
        // Lives until Read returns, because the helpers hand out references into it instead of
        // copies.
        Json doc;
        try {
            doc = Json::parse(text.begin(), text.end());
        } catch (const Json::exception& e) {
            // Syntax errors and numbers too large for a double (1e400) alike.
            std::string what = e.what();
            // Drop the library's "[json.exception.parse_error.101] " tag; keep the position and reason.
            if (const size_t close = what.find("] ");
                what.rfind("[json.exception", 0) == 0 && close != what.npos)
                what = what.substr(close + 2);
            // Rethrown as a LevelError so that syntax errors carry the source name like other
            // refusals.
            r_.Fail("not valid JSON: " + what);
        }
        if (!doc.is_object())
            r_.Fail(std::string("the document must be a JSON object, found ") + doc.type_name());

        // The order is fixed. ReadLayers looks its numbers up in the names ReadTileset added and
        // checks its sizes against ReadSize; ReadProperties limits board counts by the cell count;
        // AddWarnings compares finished values.
        ReadSize(doc);
        ReadTileset(doc);
        ReadLayers(doc);
        ReadProperties(doc);
        AddWarnings();
    }

  private:
    // Tiled 1.2 and later save the tiles as an array of {"id", "image"}; the older form keys them
    // by id. Both come out keyed by id, in file order.
    Json TilesById(const Json& tiles, const std::string& where) const {
        // The object form is handed back as a copy without a look at its tiles, which ReadTileset
        // checks one by one. The array form is checked below, since its ids are needed to build
        // the keys.
        if (tiles.is_object()) return tiles;
        if (!tiles.is_array())
            r_.Fail(where +
                    ".\"tiles\" must be an object keyed by tile id or an array of tiles with an "
                    "\"id\" (as Tiled saves a map: File > Save As, \"JSON map files (*.json)\"), found " +
                    std::string(tiles.type_name()));
        Json out = Json::object();
        for (size_t k = 0; k < tiles.size(); ++k) {
            const Json& tile = tiles[k];
            const std::string at = where + ".\"tiles\"[" + std::to_string(k) + "]";
            if (!tile.is_object())
                r_.Fail(at + " must be an object with an \"id\" and an \"image\", found " + tile.type_name());
            const auto id = tile.find("id");
            if (id == tile.end()) r_.Fail(at + ": member \"id\" is missing");
            // is_number_integer covers unsigned numbers too. An id above the signed 64-bit range
            // turns negative in this read and is refused with the negative ones.
            if (!id->is_number_integer() || id->get<int64_t>() < 0)
                r_.Fail(at + ": member \"id\": " + Show(*id) + " is not a tile id (a whole number from 0)");
            // Plain decimal text, the same form in which Convert looks ids up: id 7 is stored
            // under "7" and found by tile number 8.
            const std::string key = std::to_string(id->get<int64_t>());
            if (out.contains(key)) r_.Fail(at + ": tile id " + key + " appears twice");
            out[key] = tile;
        }
        return out;
    }

    // Tiled 1.2 and later save the map properties as an array of {"name", "type", "value"}; the older
    // form is a plain name: value object. Both come out as the object.
    Json PropertiesByName(const Json& props) const {
        if (props.is_object()) return props;
        if (!props.is_array())
            r_.Fail(Member("properties") +
                    " must be an object of name: value or an array of {\"name\", \"value\"} (as Tiled saves "
                    "a map: File > Save As, \"JSON map files (*.json)\"), found " +
                    props.type_name());
        Json out = Json::object();
        for (size_t k = 0; k < props.size(); ++k) {
            const Json& p = props[k];
            const std::string at = Member("properties") + " element " + std::to_string(k + 1);
            if (!p.is_object())
                r_.Fail(at + " must be an object with a \"name\" and a \"value\", found " + p.type_name());
            const auto name = p.find("name");
            if (name == p.end() || !name->is_string()) r_.Fail(at + ": member \"name\" must be a string");
            const std::string& key = name->get_ref<const std::string&>();
            const auto value = p.find("value");
            if (value == p.end()) r_.Fail(Property(key) + ": member \"value\" is missing");
            // Which of two values would count is a guess, so neither does.
            if (out.contains(key)) r_.Fail(Property(key) + " appears twice");
            // A null value is stored as it stands. An optional property then counts as left out, a
            // required number or list fails its type check, and target_text becomes empty.
            out[key] = *value;
        }
        return out;
    }

    // Width becomes the column count and height the row count. Once this returns, both are between
    // 1 and 20. CellName relies on that to divide by the width, and Cells() to multiply in 32
    // bits, the largest product being 400.
    void ReadSize(const Json& doc) {
        level_.column = r_.Int(r_.Required(doc, "width", Member("width")), Member("width"));
        level_.row = r_.Int(r_.Required(doc, "height", Member("height")), Member("height"));
        // The board allocates and walks width x height cells; refuse sizes it cannot hold.
        if (level_.column < 1)
            r_.Fail(Member("width") + ": " + std::to_string(level_.column) + " must be at least 1");
        if (level_.row < 1)
            r_.Fail(Member("height") + ": " + std::to_string(level_.row) + " must be at least 1");
        if (level_.column > kMaxBoardSide)
            r_.Fail(Member("width") + ": " + std::to_string(level_.column) + " is more than " +
                    std::to_string(kMaxBoardSide) + " cells");
        if (level_.row > kMaxBoardSide)
            r_.Fail(Member("height") + ": " + std::to_string(level_.row) + " is more than " +
                    std::to_string(kMaxBoardSide) + " cells");
        // One factor is widened first so that the multiplication is done in 64 bits.
        const int64_t cells = int64_t{level_.column} * level_.row;
        if (cells > std::numeric_limits<int32_t>::max())
            r_.Fail("the board of " + std::to_string(level_.column) + " x " + std::to_string(level_.row) +
                    " cells is too large");
    }

    void ReadTileset(const Json& doc) {
        const Json& sets = r_.Required(doc, "tilesets", Member("tilesets"));
        if (!sets.is_array()) r_.Fail(Member("tilesets") + " must be an array, found " + sets.type_name());
        if (sets.empty()) r_.Fail(Member("tilesets") + " is empty; the level needs the shared tileset");
        // Names come from the first tileset alone. Tile numbers are looked up as id = number - 1
        // whatever further tilesets the file lists.
        const Json& set = sets[0];
        const std::string where = "\"tilesets\"[0]";
        if (!set.is_object()) r_.Fail(where + " must be an object, found " + set.type_name());
        const auto tilesIt = set.find("tiles");
        if (tilesIt == set.end()) {
            if (const auto src = set.find("source"); src != set.end() && src->is_string())
                r_.Fail(where + " refers to the external tileset " + Show(*src) +
                        "; embed the tileset in the map (Tiled: Embed Tileset) so the level carries its tile "
                        "names");
            r_.Fail(where + " has no member \"tiles\"");
        }
        // Kept in a local because items() only refers to the object it walks. Called on the
        // returned temporary, it would refer to an object destroyed before the loop began.
        const Json tiles = TilesById(*tilesIt, where);
        for (const auto& [key, tile] : tiles.items()) {
            const std::string at = "tile " + Quote(key);
            if (!tile.is_object())
                r_.Fail(at + " must be an object with an \"image\", found " + tile.type_name());
            const std::string& image =
                r_.String(r_.Required(tile, "image", at + ": member \"image\""), at + ": member \"image\"");
            // try_emplace leaves a known id alone, so a name from an earlier level wins even when
            // this file gives the id another image. Keys of the object form are not checked to be
            // numbers; one that is not a plain decimal id simply matches no tile number.
            out_.names.try_emplace(key, TileNameFromImagePath(image));
        }
        // Convert subtracts a fixed 1. With a firstgid of 5, number 5 would be looked up as id 4,
        // although the map means id 0. A missing firstgid gives no warning.
        if (const auto gid = set.find("firstgid"); gid != set.end() && gid->is_number_integer() && *gid != 1)
            Warn(where + ".\"firstgid\" is " + Show(*gid) + ", but tile numbers are read as if it were 1");
    }

    // Appends one converted value per entry and does not clear `into`, so layers that share a name
    // pile up in one list and ReadLayers judges the total. `convert` returns nullopt for a tile id
    // without a name, which refuses the file.
    template <typename T, typename Convert>
    void ReadLayerValues(const Json& data, const std::string& name, std::vector<T>& into, Convert convert) {
        into.reserve(into.size() + data.size());
        size_t k = 0;
        for (const Json& entry : data) {
            // Fast path for the plain numbers every real file holds; only the others need a cell name
            // for their message.
            const bool plain = entry.is_number_unsigned()
                                   ? entry.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()}
                                   : entry.is_number_integer() &&
                                         entry.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                         entry.get<int64_t>() <= std::numeric_limits<int32_t>::max();
            // Has to run before Int. Number 2147483653 is 0x80000005, tile 5 with a flip bit, and
            // would otherwise be reported as out of the 32-bit range.
            RefuseFlipped(entry, name, k);
            // Int accepts a number written as text, such as "12", and refuses floats, null and
            // values out of range with the cell's name in the message.
            const int64_t v = plain ? entry.get<int64_t>() : r_.Int(entry, CellName(name, k));
            // Number 0 is an empty cell and converts to NONE without a lookup. A negative number
            // gets no special case: -3 is looked up as id "-4" and refused unless the table holds
            // that key.
            const std::optional<T> t = convert(out_.names, v);
            if (!t)
                r_.Fail(CellName(name, k) + ": tile number " + std::to_string(v) + " refers to tile id " +
                        std::to_string(v - 1) + ", which the tileset does not name");
            into.push_back(*t);
            ++k;
        }
    }

    // Tiled keeps a tile's flips and rotation in the top four bits of its 32-bit number: such a cell
    // is no plain tile number, and the game has no flipped pieces.
    void RefuseFlipped(const Json& entry, const std::string& layer, size_t k) const {
        constexpr uint64_t kFlags = 0xF0000000u;
        if (!entry.is_number_integer()) return;  // unsigned numbers too
        // A negative number is taken as 0 here. Cast directly to unsigned, it would have its top
        // bits set and could look like a flipped tile.
        const uint64_t v = entry.is_number_unsigned()
                               ? entry.get<uint64_t>()
                               : static_cast<uint64_t>(std::max<int64_t>(entry.get<int64_t>(), 0));
        // Values wider than 32 bits are left to the range check in Int. The lowest flag,
        // 0x10000000, still fits a signed 32-bit integer, so without this test 268435461 would be
        // reported as an unnamed tile id instead of tile 5 rotated or flipped.
        if (v > 0xFFFFFFFFu || (v & kFlags) == 0) return;
        r_.Fail(CellName(layer, k) + ": tile number " + std::to_string(v) + " is tile " +
                std::to_string(v & ~kFlags) + " flipped or rotated; flipped or rotated tiles are refused");
    }

    std::string CellName(const std::string& layer, size_t k) const {
        // Cells are counted from 0, row by row. On a board 9 wide, cell 21 is x 3, y 2. An entry
        // beyond the board still gets a position, with y past the last row.
        const auto w = static_cast<size_t>(level_.column);
        return "layer " + Quote(layer) + " cell " + std::to_string(k) + " (x " + std::to_string(k % w) +
               ", y " + std::to_string(k / w) + ")";
    }

    void ReadLayers(const Json& doc) {
        const Json& layers = r_.Required(doc, "layers", Member("layers"));
        if (!layers.is_array()) r_.Fail(Member("layers") + " must be an array, found " + layers.type_name());
        // Counts how often each of the four names occurs. The index order is shared with `names`
        // and `sizes` below, so the three arrays have to stay in step.
        int seen[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < layers.size(); ++i) {
            const Json& layer = layers[i];
            const std::string at = "layer " + std::to_string(i + 1);
            if (!layer.is_object()) r_.Fail(at + " must be an object, found " + layer.type_name());
            const std::string& name =
                r_.String(r_.Required(layer, "name", at + ": member \"name\""), at + ": member \"name\"");
            const std::string named = "layer " + Quote(name);
            // Required of layers with other names too, although their values are then left unread.
            // A layer that has no "data" array, whatever its name, refuses the file.
            const Json& data = r_.Required(layer, "data", named + ": member \"data\"");
            if (!data.is_array())
                r_.Fail(named +
                        ": \"data\" must be a JSON array of tile numbers (Tiled: layer format CSV), found " +
                        data.type_name());
            if (name == "tile_layer") {
                ReadLayerValues(data, name, level_.tileLayerData,
                                [](const TileNameTable& n, int64_t v) { return DataToTileType(n, v); });
                ++seen[0];
            } else if (name == "waffle_layer") {
                ReadLayerValues(data, name, level_.waffleLayerData,
                                [](const TileNameTable& n, int64_t v) { return DataToWaffleType(n, v); });
                ++seen[1];
            } else if (name == "item_layer") {
                ReadLayerValues(data, name, level_.itemLayerData,
                                [](const TileNameTable& n, int64_t v) { return DataToItemType(n, v); });
                ++seen[2];
            } else if (name == "cage_layer") {
                ReadLayerValues(data, name, level_.cageLayerData,
                                [](const TileNameTable& n, int64_t v) { return DataToCageType(n, v); });
                ++seen[3];
            }
        }
        // The board reads every layer at every cell; a short or missing layer would read past its end.
        const size_t cells = static_cast<size_t>(level_.column) * static_cast<size_t>(level_.row);
        const char* names[4] = {"tile_layer", "waffle_layer", "item_layer", "cage_layer"};
        const size_t sizes[4] = {level_.tileLayerData.size(), level_.waffleLayerData.size(),
                                 level_.itemLayerData.size(), level_.cageLayerData.size()};
        for (int l = 0; l < 4; ++l) {
            if (seen[l] == 0)
                r_.Fail("layer " + Quote(names[l]) +
                        " is missing; every level needs tile_layer, waffle_layer, item_layer and cage_layer");
            if (sizes[l] != cells) {
                std::string msg = "layer " + Quote(names[l]) + " has " + std::to_string(sizes[l]) + " cells";
                // Layers of one name were appended to one list, so a layer given twice on a 9 x 9
                // board shows 162 cells instead of 81. The number of appearances explains that
                // figure.
                if (seen[l] > 1) msg += " (it appears " + std::to_string(seen[l]) + " times)";
                r_.Fail(msg + ", but the board is " + std::to_string(level_.column) + " x " +
                        std::to_string(level_.row) + " = " + std::to_string(cells));
            }
        }
    }

    const std::string& ListText(const Json& v, const std::string& where) const {
        return r_.String(v, where, "a string (a comma list)");
    }

    // Flags and weights of the cookie or gingerbread colours; position p is colour p + 1.
    void ReadColorLists(const std::string& flagsText, const std::string& weightsText, const char* flagsName,
                        const char* weightsName, bool cookies) {
        // The split gives at least one element, so empty text becomes one empty element and fails
        // in ListInt. ReadGingerbread returns before this point for empty text; cookies have no
        // such exit.
        const std::vector<std::string> flags = SplitCommaList(flagsText);
        const std::vector<std::string> weights = SplitCommaList(weightsText);
        std::vector<size_t> pastSixth;  // one warning for all of them, however many
        for (size_t p = 0; p < flags.size(); ++p) {
            const int32_t f = r_.ListInt(flags[p], Property(flagsName), p);
            if (p >= weights.size())
                r_.Fail(Property(weightsName) + " has " + std::to_string(weights.size()) + " elements, but " +
                        Quote(flagsName) + " has " + std::to_string(flags.size()));
            const int32_t w = r_.ListInt(weights[p], Property(weightsName), p);
            // Only flag 1 enables a colour, but both numbers have been checked by now, so even a
            // disabled colour needs an integer weight. Flags "1,0,1" with weights "10,20,30" give
            // colours 1 and 3 with weights 10 and 30. Weights beyond the last flag are not read.
            if (f != 1) continue;
            const auto color = static_cast<int32_t>(p + 1);
            // Positions rise, so weights of colours past the sixth land behind the others and
            // entry k of the colour and weight lists still belongs together. Seven flags of 1 give
            // six colours and seven weights, which is why code that walks both lists stops at the
            // shorter one.
            if (p <= 5) {
                if (cookies) {
                    level_.usingCookies.push_back(ItemKind::CookieOfColor(color));
                    level_.usingColors.push_back(color);
                } else {
                    level_.usingGingerbreads.push_back(ItemKind::GingerbreadOfColor(color));
                }
            } else {
                pastSixth.push_back(p + 1);
            }
            (cookies ? level_.cookieWeight : level_.gingerbreadWeight).push_back(w);
        }
        if (pastSixth.size() == 1) {
            Warn(Property(flagsName) + " element " + std::to_string(pastSixth[0]) +
                 " enables a colour past the sixth; only its weight is kept");
        } else if (pastSixth.size() > 1) {
            Warn(Property(flagsName) + ": " + std::to_string(pastSixth.size()) + " elements (from element " +
                 std::to_string(pastSixth[0]) +
                 ") enable colours past the sixth; only their weights are kept");
        }
    }

    // Sum of the positive weights of the enabled colours, which is what a weighted draw spans.
    int64_t DrawableWeight(const std::vector<ITEM_TYPE>& types, const std::vector<int32_t>& weights) const {
        // Summed in 64 bits because each weight alone may be as large as a 32-bit integer allows.
        // Negative weights count as 0: 10, -5 and 30 give 40. The bound on `types` leaves out the
        // weights kept for colours past the sixth.
        int64_t sum = 0;
        for (size_t k = 0; k < types.size() && k < weights.size(); ++k)
            sum += weights[k] > 0 ? weights[k] : 0;
        return sum;
    }

    void ReadCookies(const Json& props) {
        const std::string& flags =
            ListText(r_.Required(props, "cookies", Property("cookies")), Property("cookies"));
        const std::string& weights = ListText(
            r_.Required(props, "cookies_weight", Property("cookies_weight")), Property("cookies_weight"));
        ReadColorLists(flags, weights, "cookies", "cookies_weight", true);
        // Every refill draws a random cookie, so a level without a drawable colour cannot be played.
        if (level_.usingColors.empty())
            r_.Fail(Property("cookies") + ": no colour is enabled (flag 1 in one of the first six elements)");
        const int64_t drawable = DrawableWeight(level_.usingCookies, level_.cookieWeight);
        if (drawable == 0)
            r_.Fail(Property("cookies_weight") +
                    ": every enabled colour has weight 0, so no cookie can be drawn");
        // Keeps the total within int32_t. Two weights of 2000000000 each pass on their own, yet
        // add up to 4000000000.
        if (drawable > std::numeric_limits<int32_t>::max())
            r_.Fail(Property("cookies_weight") + ": the weights of the enabled colours add up to more than " +
                    std::to_string(std::numeric_limits<int32_t>::max()));
    }

    void ReadGingerbread(const Json& props) {
        const Json* g = Optional(props, "gingerbread");
        // Gingerbread is optional, unlike cookies: a missing, null or empty text leaves its lists
        // empty, and the weights are then not looked at. For the same reason a total weight of 0
        // further down is a warning and not a failure.
        if (!g) return;
        const std::string& flags = ListText(*g, Property("gingerbread"));
        if (flags.empty()) return;
        // find is used instead of Optional, so null weights are not taken as missing; ListText
        // refuses them for their type.
        const auto wIt = props.find("gingerbread_weight");
        if (wIt == props.end())
            r_.Fail(Property("gingerbread_weight") +
                    " is missing; it is needed because \"gingerbread\" is set");
        const std::string& weights = ListText(*wIt, Property("gingerbread_weight"));
        if (weights.empty()) return;
        ReadColorLists(flags, weights, "gingerbread", "gingerbread_weight", false);
        const int64_t drawable = DrawableWeight(level_.usingGingerbreads, level_.gingerbreadWeight);
        if (drawable > std::numeric_limits<int32_t>::max())
            r_.Fail(Property("gingerbread_weight") +
                    ": the weights of the enabled colours add up to more than " +
                    std::to_string(std::numeric_limits<int32_t>::max()));
        if (drawable == 0)
            Warn(Property("gingerbread") +
                 ": no gingerbread colour has a positive weight, so none can be drawn");
    }

    void OptionalInt(const Json& props, const char* key, int32_t& into, int32_t low, int32_t high) {
        const Json* v = Optional(props, key);
        // Missing, null and empty text leave `into` at the value it already had, 0 in a fresh
        // LevelData. Text of blanks is not empty and fails in Int.
        if (!v || (v->is_string() && v->get_ref<const std::string&>().empty())) return;
        into = InRange(r_.Int(*v, Property(key)), low, high, Property(key));
    }

    // Both bounds are allowed values. The value is returned so that the check fits into an
    // assignment; Target also calls it for the failure alone.
    int32_t InRange(int32_t value, int32_t low, int32_t high, const std::string& where) const {
        if (value < low || value > high)
            r_.Fail(where + ": " + std::to_string(value) + " is outside " + std::to_string(low) + " to " +
                    std::to_string(high));
        return value;
    }

    // Valid once ReadSize has run. It serves as the upper bound for counts of things on the board.
    int32_t Cells() const { return level_.column * level_.row; }

    void Markers(const Json& props, const char* key, std::vector<int32_t>& into) {
        const Json* v = Optional(props, key);
        if (!v) return;
        const std::vector<std::string> elements = SplitCommaList(ListText(*v, Property(key)));
        // Empty elements are skipped, so empty text and trailing commas are fine: "3,,5" gives 3
        // and 5. The index still counts the skipped ones, so messages give the position in the
        // file. The numbers are stored without a range check.
        for (size_t i = 0; i < elements.size(); ++i) {
            if (elements[i].empty()) continue;
            into.push_back(r_.ListInt(elements[i], Property(key), i));
        }
    }

    // The text reads as kind, amount and an optional colour: "1,30,2" is kind 1, amount 30, colour
    // 2. Type, amount and colour are references to the fields of the slot, so a slot that returns
    // early keeps the values it had.
    void Target(const Json& props, int slot, TARGET_TYPE& type, int32_t& amount, int32_t& color) {
        const std::string key = "target_" + std::to_string(slot);
        const std::vector<std::string> e =
            SplitCommaList(ListText(r_.Required(props, key.c_str(), Property(key)), Property(key)));
        // Empty text splits into one element and means no target. Text without a comma ends here
        // too, before its kind is read.
        if (e.size() < 2) return;
        // A slot of no known kind never counts down, so the level could never be won.
        const int32_t kind = r_.ListInt(e[0], Property(key), 0);
        type = DataToTargetType(kind);
        if (type == TARGET_TYPE::NONE)
            r_.Fail(Property(key) + " type: " + std::to_string(kind) +
                    " is not a target kind (1 to 13); leave the text empty for no target");
        // A score target counts points, every other target pieces.
        amount =
            InRange(r_.ListInt(e[1], Property(key), 1), 0,
                    type == TARGET_TYPE::SCORE ? kMaxStarScore : kMaxTargetAmount, Property(key) + " amount");
        // The third number is read when there are exactly three elements; otherwise the colour
        // stays 0.
        if (e.size() == 3) color = r_.ListInt(e[2], Property(key), 2);
        // A colour no piece can have is a target no play can meet.
        if (type == TARGET_TYPE::COOKIE) InRange(color, 0, kCookieColors, Property(key) + " cookie colour");
        // Kinds other than cookie and collectible keep their third number without a range check.
        if (type == TARGET_TYPE::COLLECTIBLE)
            InRange(color, 0, kCollectibleNumbers, Property(key) + " collectible number");
    }

    // Refuses a missing property, a value that is no integer and one outside low to high, both
    // ends included.
    int32_t RequiredInt(const Json& props, const char* key, int32_t low, int32_t high) {
        return InRange(r_.Int(r_.Required(props, key, Property(key)), Property(key)), low, high,
                       Property(key));
    }
    // Without bounds, for a property that may hold whatever fits in 32 bits, as `cake` does.
    int32_t RequiredInt(const Json& props, const char* key) {
        return r_.Int(r_.Required(props, key, Property(key)), Property(key));
    }

    void ReadProperties(const Json& doc) {
        // Held by value because PropertiesByName may have built a new object, and the helpers
        // below return references into it. The first bad property in the order read here is the
        // one reported.
        const Json props = PropertiesByName(r_.Required(doc, "properties", Member("properties")));
        ReadCookies(props);
        ReadGingerbread(props);
        OptionalInt(props, "gingerbread_max_on_board", level_.maxGingerbread, 0, Cells());
        Markers(props, "gingerbread_generate_marker", level_.gingerbreadMarkers);
        level_.moves = RequiredInt(props, "moves", 0, kMaxMoves);
        Target(props, 1, level_.target1Type, level_.target1Amount, level_.target1Color);
        Target(props, 2, level_.target2Type, level_.target2Amount, level_.target2Color);
        Target(props, 3, level_.target3Type, level_.target3Amount, level_.target3Color);
        Target(props, 4, level_.target4Type, level_.target4Amount, level_.target4Color);
        level_.score1Star = RequiredInt(props, "score_1_star", 0, kMaxStarScore);
        level_.score2Star = RequiredInt(props, "score_2_star", 0, kMaxStarScore);
        level_.score3Star = RequiredInt(props, "score_3_star", 0, kMaxStarScore);
        level_.cake = RequiredInt(props, "cake");
        const Json& text = r_.Required(props, "target_text", Property("target_text"));
        if (text.is_structured())
            r_.Fail(Property("target_text") + " must be a text, found " + text.type_name());
        // Text is taken as it is, null becomes empty, and other scalars keep their JSON spelling:
        // 30 gives "30" and true gives "true".
        level_.targetText = text.is_string() ? text.get<std::string>() : text.is_null() ? "" : text.dump();
        Markers(props, "collectible_collect_marker", level_.collectibleCollectColumnMarkers);
        Markers(props, "collectible_collect_node_marker", level_.collectibleCollectNodeMarkers);
        Markers(props, "collectible_generate_marker", level_.collectibleGenerateMarkers);
        OptionalInt(props, "collectible_max_on_board", level_.collectibleMaxOnBoard, 0, Cells());
        OptionalInt(props, "marshmallow_more_than_target", level_.marshmallowMoreThanTarget, 0, Cells());
    }

    // Runs after the checks that refuse a file, so the lists are complete and the layers have the
    // board's size. Nothing here stops the load.
    void AddWarnings() {
        if (level_.moves < 1) Warn(Property("moves") + ": the level has no moves");
        // Refills draw only colours with weight: an enabled colour of weight 0 never falls.
        size_t drawable = 0;
        for (size_t k = 0; k < level_.usingColors.size() && k < level_.cookieWeight.size(); ++k)
            if (level_.cookieWeight[k] > 0) ++drawable;
        // Three enabled colours with weights 10, 10 and 0 count as two, and the message then reads
        // "only 2 colours with a weight above 0 (of 3 enabled)".
        if (drawable < kMinPlayableColors) {
            std::string what = std::to_string(drawable) + (drawable == 1 ? " colour" : " colours");
            if (drawable != level_.usingColors.size())
                what +=
                    " with a weight above 0 (of " + std::to_string(level_.usingColors.size()) + " enabled)";
            Warn(Property("cookies") + ": only " + what + ", so refills make lines without end");
        }
        bool anyCell = false;
        bool anyMovable = false;
        for (size_t k = 0; k < level_.tileLayerData.size(); ++k) {
            const TILE_TYPE tile = level_.tileLayerData[k];
            // For these warnings just LIGHT_TILE and DARD_TILE cells count as able to hold a
            // piece, and the items on other cells are ignored.
            if (tile != TILE_TYPE::LIGHT_TILE && tile != TILE_TYPE::DARD_TILE) continue;
            anyCell = true;
            const ITEM_TYPE item =
                k < level_.itemLayerData.size() ? level_.itemLayerData[k] : ITEM_TYPE::NONE;
            // An empty item cell counts as movable too, so one such cell is enough to silence the
            // marshmallow warning.
            if (item != ITEM_TYPE::MARSHMALLOW) anyMovable = true;
        }
        if (!anyCell) {
            Warn("no cell of tile_layer can hold a piece, so no swap can ever be made");
        } else if (!anyMovable) {
            Warn("every cell holds marshmallow, so no swap can ever be made");
        }
        // Equal neighbours are accepted: 100, 100, 200 passes, while 100, 300, 200 warns.
        if (level_.score1Star > level_.score2Star || level_.score2Star > level_.score3Star)
            Warn("the star scores " + std::to_string(level_.score1Star) + ", " +
                 std::to_string(level_.score2Star) + ", " + std::to_string(level_.score3Star) +
                 " are not in ascending order");
    }

    void Warn(const std::string& what) { out_.warnings.push_back(r_.Note(what)); }

    Reader r_;
    // A reference to the result ParseLevel returns, with `level_` as a shorthand for its level.
    // Warnings and tile names go into the same object.
    LevelParseResult& out_;
    LevelData& level_;
};

// Looks up a tile number: 0 is NONE, and any other number n stands for tile id n - 1, so 8
// searches for "7". nullopt means the id has no name, which is different from NONE. The key is 64
// bits wide, so subtracting 1 from the smallest 32-bit number does not overflow.
template <typename T>
std::optional<T> Convert(const TileNameTable& names, int64_t key, T (*fromName)(std::string_view)) {
    if (key == 0) return T::NONE;
    const auto it = names.find(std::to_string(key - 1));
    if (it == names.end()) return std::nullopt;
    return fromName(it->second);
}

}  // namespace

// Gives other code the same number rules as the level file. Text that is no integer and text out
// of range both come back as nullopt.
std::optional<int32_t> ParseLevelInteger(std::string_view text) {
    int32_t out = 0;
    if (ReadIntegerText(text, out) != IntegerText::kOk) return std::nullopt;
    return out;
}

// n commas give n + 1 elements and empty ones are kept: "1,,2," gives "1", "", "2" and "", and
// empty text gives one empty element. Callers depend on this to count positions. Blanks stay in
// the elements, and ReadIntegerText strips them later.
std::vector<std::string> SplitCommaList(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// Keeps what lies between the last slash and the first dot after it: "../img/light.v2.png" gives
// "light". Without a slash the name starts at the beginning. Without a dot, find returns npos,
// which substr takes as the whole rest.
std::string TileNameFromImagePath(std::string_view path) {
    if (const size_t slash = path.rfind('/'); slash != std::string_view::npos) path = path.substr(slash + 1);
    return std::string(path.substr(0, path.find('.')));
}

// The enum type has to be spelled out here and in the three functions below. A lambda cannot be
// used to deduce a function pointer parameter, but it converts to one once T is fixed.
std::optional<TILE_TYPE> DataToTileType(const TileNameTable& names, int64_t key) {
    return Convert<TILE_TYPE>(names, key, [](std::string_view n) { return TileTypeFromTileName(n); });
}
std::optional<WAFFLE_TYPE> DataToWaffleType(const TileNameTable& names, int64_t key) {
    return Convert<WAFFLE_TYPE>(names, key, [](std::string_view n) { return WaffleTypeFromTileName(n); });
}
std::optional<ITEM_TYPE> DataToItemType(const TileNameTable& names, int64_t key) {
    return Convert<ITEM_TYPE>(names, key, [](std::string_view n) { return ItemTypeFromTileName(n); });
}
std::optional<CAGE_TYPE> DataToCageType(const TileNameTable& names, int64_t key) {
    return Convert<CAGE_TYPE>(names, key, [](std::string_view n) { return CageTypeFromTileName(n); });
}

// Reports failures through the result instead of letting them escape. `known` is only read; the
// extended table comes back in the result's names.
LevelParseResult ParseLevel(std::string_view text, std::string_view source, const TileNameTable& known) {
    LevelParseResult out;
    try {
        LevelReader(source, known, out).Read(text);
    } catch (const LevelError& e) {
        // LevelError does not derive from std::exception, so the handler below would not catch it.
        out.error = e.message;
    } catch (const std::exception& e) {
        // Not expected from a well-formed reader, but a level file must never take the game down.
        out.error = std::string(source) + ": could not be read: " + e.what();
    }
    // Warnings gathered before the failure describe a level that is not going to be used, so the
    // error is left to stand alone.
    if (!out.ok()) out.warnings.clear();
    return out;
}

}  // namespace crumble
