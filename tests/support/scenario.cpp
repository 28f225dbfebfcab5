/*
 * Turns small text pictures of a board into a playable level, drives that level with simulated
 * pointer input and game time, and reads the result back in the same notation. The helpers at the
 * top convert between tokens, item types and layers, and LevelJson uses them to write a level
 * document that Load parses. The constructor prepares storage and event recording, then Load has
 * to succeed before a test drags, destroys or inspects pieces. Drag and DestroyCells finish
 * through RunUntilQuiet, so the board has normally settled when they return. CheckInvariants
 * compares the links between nodes and items, and the destructor runs it once more.
 */
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "level/level_parser.h"
#include "level/tile_names.h"
#include "ui/help.h"
#include "platform/storage.h"
#include "platform/world.h"
#include "scenes/play_scene.h"

namespace crumble::test {

namespace {

// Rows are lines and cells are words, so indentation and extra spaces do not count. Blank lines
// vanish, which lets a raw string literal start and end with a line break.
std::vector<std::vector<std::string>> Cells(const std::string& picture) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(picture);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        std::string word;
        while (words >> word) row.push_back(word);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// The position of a letter plus one is its colour: b is 1 and y is 6. Reading and printing both
// index this string, so reordering it changes the meaning of every fixture.
const char kColorLetters[] = "bgopry";

// Returns 0 for a character that is no colour letter. The bound of 6 also keeps the string's
// closing null character out of the search.
int ColorOfLetter(char c) {
    for (int k = 0; k < 6; ++k) {
        if (kColorLetters[k] == c) return k + 1;
    }
    return 0;
}

// Item type of a picture token; NONE for "." "#" "~".
ITEM_TYPE TypeOfToken(const std::string& token) {
    if (token == "?") return ITEM_TYPE::COOKIE_RAMDOM;
    if (token == "@") return ITEM_TYPE::COOKIE_RAINBOW;
    if (token == "m") return ITEM_TYPE::MARSHMALLOW;
    // The number counts from 1 and may have several digits: "$3" becomes COLLECTIBLE_1 + 2. Text
    // after the dollar sign that does not start with a number makes std::stoi throw.
    if (token.size() >= 2 && token[0] == '$') {
        return static_cast<ITEM_TYPE>(ItemKind::Value(ITEM_TYPE::COLLECTIBLE_1) + std::stoi(token.substr(1)) -
                                      1);
    }
    if (token.size() == 2 && token[0] == 'C') {
        return static_cast<ITEM_TYPE>(ItemKind::Value(ITEM_TYPE::CHOCOLATE_1_LAYER) + (token[1] - '1'));
    }
    if (token.size() == 2 && token[0] == 'G') return ItemKind::GingerbreadOfColor(ColorOfLetter(token[1]));
    if (token.size() == 2 && token[0] == 'K') return ItemKind::RockCandyOfColor(ColorOfLetter(token[1]));
    // The fixed tokens and the capital C, G and K forms are dealt with above; what remains must
    // start with a lower-case colour letter. Anything else, an empty token included, ends as NONE.
    const int c = token.empty() ? 0 : ColorOfLetter(token[0]);
    if (c == 0) return ITEM_TYPE::NONE;
    const ITEM_TYPE cookie = ItemKind::CookieOfColor(c);
    if (token.size() == 1) return cookie;
    switch (token[1]) {
        case '|':
            return ItemKind::GetColumnBreaker(cookie);
        case '-':
            return ItemKind::GetRowBreaker(cookie);
        case '*':
            return ItemKind::GetBombBreaker(cookie);
        case 'x':
            return ItemKind::GetXBreaker(cookie);
        default:
            return ITEM_TYPE::NONE;
    }
}

// A picture cell parted into its item token and the layers written around it.
struct LayeredCell {
    std::string item;
    int waffle = 0;
    bool cage = false;
};

// Reads "[b|]_2" as item "b|", caged, waffle 2. The waffle suffix has to come off first because it
// stands outside the brackets; with it in place the last character would not be "]" and the cage
// would be missed.
LayeredCell SplitLayers(const std::string& token) {
    LayeredCell cell{token};
    const size_t mark = cell.item.rfind('_');
    // Only an underscore followed by one final digit from 1 to 3 counts as a waffle; any other
    // ending stays part of the item token.
    if (mark != std::string::npos && mark + 2 == cell.item.size() && cell.item[mark + 1] >= '1' &&
        cell.item[mark + 1] <= '3') {
        cell.waffle = cell.item[mark + 1] - '0';
        cell.item.resize(mark);
    }
    if (cell.item.size() >= 2 && cell.item.front() == '[' && cell.item.back() == ']') {
        cell.cage = true;
        cell.item = cell.item.substr(1, cell.item.size() - 2);
    }
    return cell;
}

// Inverse of SplitLayers: brackets go on first and the waffle suffix last, so the text splits
// again into the same parts.
std::string JoinLayers(const LayeredCell& cell) {
    std::string token = cell.cage ? "[" + cell.item + "]" : cell.item;
    if (cell.waffle) token += "_" + std::to_string(cell.waffle);
    return token;
}

}  // namespace

std::string Token(const Item* item) {
    return item ? TypeToken(item->type) : ".";
}

// Writes the notation that TypeOfToken reads. Special kinds are tested before the colour lookup,
// since they have tokens of their own and must not be printed as plain cookies.
std::string TypeToken(ITEM_TYPE t) {
    if (t == ITEM_TYPE::COOKIE_RAINBOW) return "@";
    if (ItemKind::IsMarshmallow(t)) return "m";
    if (ItemKind::IsCollectible(t)) return "$" + std::to_string(ItemKind::CreationColor(t));
    if (ItemKind::IsChocolate(t)) {
        return "C" + std::to_string(ItemKind::Value(t) - ItemKind::Value(ITEM_TYPE::CHOCOLATE_1_LAYER) + 1);
    }
    if (ItemKind::IsGingerbread(t)) return std::string("G") + kColorLetters[ItemKind::CreationColor(t) - 1];
    if (ItemKind::IsRockCandy(t)) return std::string("K") + kColorLetters[ItemKind::CreationColor(t) - 1];
    const int c = ItemKind::ColorOf(t);
    // A type with no colour and no token shows its number, which makes it visible in a failed
    // comparison. This form is for reading only: TypeOfToken turns a "?" followed by digits into
    // NONE.
    if (c == 0) return "?" + std::to_string(ItemKind::Value(t));
    std::string token(1, kColorLetters[c - 1]);
    if (ItemKind::IsColumnBreaker(t)) token += "|";
    if (ItemKind::IsRowBreaker(t)) token += "-";
    if (ItemKind::IsBombBreaker(t)) token += "*";
    if (ItemKind::IsXBreaker(t)) token += "x";
    return token;
}

// Brings a handwritten picture to the exact spacing Picture() produces, one space between cells
// and one line break between rows, so the two can be compared as strings.
std::string Pic(const std::string& picture) {
    std::string out;
    for (const auto& row : Cells(picture)) {
        if (!out.empty()) out += "\n";
        for (size_t k = 0; k < row.size(); ++k) out += (k ? " " : "") + row[k];
    }
    return out;
}

// The items picture alone sets the board size, its width coming from the first row. The other
// rows, and the waffles and cages pictures when given, must have at least as many cells, because
// they are indexed without a bounds check.
std::string LevelJson(const LevelFixture& fixture) {
    const auto items = Cells(fixture.items);
    const int rows = static_cast<int>(items.size());
    const int columns = rows ? static_cast<int>(items[0].size()) : 0;
    const auto waffles = Cells(fixture.waffles);
    const auto cages = Cells(fixture.cages);
    using Json = nlohmann::ordered_json;
    // The four arrays grow together, one value per cell in row order, so index i * columns + j
    // means the same cell in all of them.
    Json tileData = Json::array(), waffleData = Json::array(), itemData = Json::array(),
         cageData = Json::array();
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const auto at = [i, j](const std::vector<std::vector<std::string>>& picture) {
                // A picture left out reads as "." everywhere, which gives no waffle and no cage
                // below.
                return picture.empty() ? std::string(".")
                                       : picture[static_cast<size_t>(i)][static_cast<size_t>(j)];
            };
            const LayeredCell cell = SplitLayers(at(items));
            // Light and dark alternate like a chessboard: (0,0) is light, (0,1) dark. The "#" and
            // "~" tokens then replace the tile, and TypeOfToken gives them no item.
            TILE_TYPE tile = (i + j) % 2 ? TILE_TYPE::DARD_TILE : TILE_TYPE::LIGHT_TILE;
            if (cell.item == "#") tile = TILE_TYPE::NONE;
            if (cell.item == "~") tile = TILE_TYPE::PASS_THROUGH;
            // Tile id 73 + t is the tile-layer tile t; data values are tile id + 1.
            tileData.push_back(kTilesetFirstTileLayerId + static_cast<int>(tile) + 1);
            // The item layer takes the numeric value of the type as it is, without the + 1 used
            // for the tile, waffle and cage ids.
            itemData.push_back(ItemKind::Value(TypeOfToken(cell.item)));
            // A waffle written on the item token wins over the waffles picture. For a "." there,
            // atoi gives 0, meaning none.
            const int w = cell.waffle ? cell.waffle : std::atoi(at(waffles).c_str());
            // Waffle 1 has the first waffle id and data values are id + 1, so adding w is enough:
            // w = 2 gives the second waffle's id plus one. Zero marks an empty cell.
            waffleData.push_back(w ? kTilesetFirstWaffleId + w : 0);
            const bool caged = cell.cage || at(cages) == "c";
            cageData.push_back(caged ? kTilesetCageId + 1 : 0);
        }
    }
    Json tiles = Json::object();
    for (size_t id = 0; id < kTilesetTileCount; ++id) {
        tiles[std::to_string(id)] = {{"image", "tiles/" + std::string(TilesetTileName(id)) + ".png"}};
    }
    auto layer = [&](const char* name, Json data) {
        return Json{{"data", std::move(data)},
                    {"height", rows},
                    {"name", name},
                    {"type", "tilelayer"},
                    {"width", columns}};
    };
    Json properties = {{"cookies", fixture.cookies},
                       {"cookies_weight", fixture.cookiesWeight},
                       {"moves", fixture.moves},
                       {"target_1", fixture.target1},
                       {"target_2", fixture.target2},
                       {"target_3", fixture.target3},
                       {"target_4", fixture.target4},
                       {"score_1_star", fixture.score1},
                       {"score_2_star", fixture.score2},
                       {"score_3_star", fixture.score3},
                       {"cake", 1},
                       {"target_text", "test level"}};
    // Applied last, so an extra property with the same key replaces the value set above.
    for (const auto& [key, value] : fixture.extraProperties.items()) properties[key] = value;
    // The tileset's firstgid of 1 is the reason the layers store tile id + 1 and can use 0 for an
    // empty cell.
    Json doc = {{"width", columns},
                {"height", rows},
                {"tilewidth", 95},
                {"tileheight", 95},
                {"orientation", "orthogonal"},
                {"tilesets", Json::array({Json{{"firstgid", 1}, {"name", "crumble"}, {"tiles", tiles}}})},
                {"layers", Json::array({layer("tile_layer", tileData), layer("waffle_layer", waffleData),
                                        layer("item_layer", itemData), layer("cage_layer", cageData)})},
                {"properties", properties}};
    return doc.dump();
}

// The process id in the folder name keeps test processes running side by side apart; scenarios
// within one process share the folder.
Scenario::Scenario(ScenarioOptions options) : options_(options), backend_(options.seed) {
    // Preferences and saves of a test stay in a folder of their own.
    dataDir_ = (std::filesystem::temp_directory_path() / ("crumble-board-test-" + std::to_string(::getpid())))
                   .string();
    std::filesystem::create_directories(dataDir_);
    // One folder a test process, removed as it exits: thousands of test runs left behind crowd the
    // temporary folder, which every replay looks through.
    static const struct RemovedAtExit {
        // Holds its own copy of the path, because this static outlives the Scenario that first
        // created it.
        std::string dir;
        pid_t owner;
        ~RemovedAtExit() {
            // A forked child (a death test) exits too; the folder is still its parent's.
            if (::getpid() != owner) return;
            // With an error code remove_all reports a failed removal instead of throwing, and an
            // exception leaving a destructor would end the process.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } removed{dataDir_, ::getpid()};
    Storage::SetDataDir(dataDir_);
    // The sink captures this, so it must not outlive the scenario; the destructor clears it. The
    // name is copied because a string_view does not own its text.
    GameEvents::SetSink([this](std::string_view name, const nlohmann::ordered_json& fields, float time) {
        events_.push_back(RecordedEvent{std::string(name), fields, time});
        // The event is stored before the callback runs, so a handler that looks at the recorded
        // events finds the current one among them.
        if (onEvent) onEvent(events_.back());
    });
}

Scenario::~Scenario() {
    // After a fatal failure the test stopped wherever it was; a second report would only add noise.
    if (loaded_ && !endsMidResolve_ && !::testing::Test::HasFatalFailure()) ExpectInvariantsHold();
    GameEvents::ClearSink();
}

// The order matters: services are set up before their instances are used, and the level and tuning
// are filled in before BuildPlayScene creates the board. Returns true only once the board accepts
// a swap.
bool Scenario::Load(const std::string& levelJson) {
    World& world = backend_.world();
    EnsureGameServices(world);
    LevelParseResult parsed = ParseLevel(levelJson, "test level");
    if (!parsed.ok()) {
        ADD_FAILURE() << "fixture level does not load: " << parsed.error;
        return false;
    }
    LevelLoader* loader = LevelLoader::instance;
    // Assigns only the LevelData base of the loader and leaves its other members alone, which is
    // why names and level are set separately.
    static_cast<LevelData&>(*loader) = parsed.level;
    loader->names = parsed.names;
    loader->level = options_.levelNumber;
    Configure* config = Configure::instance;
    // Fixed tuning so timings in the tests do not follow the designers' file.
    config->swapTime = 0.2f;
    config->destroyTime = 0.2f;
    config->dropTime = 0.1f;
    config->changingTime = 0.5f;
    config->hintDelay = 5.0f;
    config->scoreItem = 20;
    config->finishedScoreItem = 50;
    config->encouragingPopup = 100;
    config->checkSwap = options_.checkSwap;
    config->showHint = options_.showHint;
    config->touchIsSwallowed = false;
    config->beginFiveMoves = config->beginRainbow = config->beginBombBreaker = false;
    board_ = BuildPlayScene(world);
    // Fixtures play the rules alone: a tutorial of their level number would hold back the hints.
    if (!options_.tutorial && Help::instance) Help::instance->gameObject()->SetActive(false);
    // Waits up to 20 seconds of game time for both conditions: the state must allow a swap and the
    // board must be quiet.
    const bool ready = backend_.RunUntil(
        [this] { return board_->state == GAME_STATE::WAITING_USER_SWAP && board_->IsQuiet(); }, 20.0f,
        options_.fastForward ? RunMode::FastForward : RunMode::Fixed);
    if (!ready) ADD_FAILURE() << "the board never became ready for a swap";
    // Stays false when the board never got ready, so the destructor does not add an invariant
    // report to the failure already recorded.
    loaded_ = ready;
    return ready;
}

// Null means either that there is no node at (i, j) or that its cell is empty; callers that need
// the difference must ask the board.
Item* Scenario::ItemAt(int i, int j) const {
    Node* node = board_->GetNode(i, j);
    return node ? node->GetItem() : nullptr;
}

Vec2 Scenario::Screen(Vec3 world) const {
    return backend_.ScreenPointOf(world);
}

void Scenario::Step() {
    backend_.Step(1.0f / 60.0f);
}

void Scenario::Run(float seconds) {
    if (options_.fastForward) {
        backend_.RunFastForward(seconds);
    } else {
        backend_.RunFixed(seconds);
    }
}

// Each pointer change gets a frame of its own, so the game sees a press, a half-way move, a full
// move and a release in turn. The offset is added in board units before conversion to screen
// points.
void Scenario::DragBy(int i, int j, float dx, float dy) {
    const Vec3 start = board_->NodeLocalPosition(i, j);
    backend_.Press(Screen(start));
    Step();
    backend_.MoveTo(Screen(start + Vec3{dx * 0.5f, dy * 0.5f, 0}));
    Step();
    backend_.MoveTo(Screen(start + Vec3{dx, dy, 0}));
    Step();
    backend_.Release();
    Step();
    Step();
    RunUntilQuiet();
}

// Up is positive y here, although the row index falls towards the top. NONE leaves the offset at
// zero, which makes a press and release on the spot.
void Scenario::Drag(int i, int j, SWAP_DIRECTION direction, float distance) {
    float dx = 0;
    float dy = 0;
    switch (direction) {
        case SWAP_DIRECTION::TOP:
            dy = distance;
            break;
        case SWAP_DIRECTION::BOTTOM:
            dy = -distance;
            break;
        case SWAP_DIRECTION::LEFT:
            dx = -distance;
            break;
        case SWAP_DIRECTION::RIGHT:
            dx = distance;
            break;
        case SWAP_DIRECTION::NONE:
            break;
    }
    DragBy(i, j, dx, dy);
}

// All the pieces are destroyed under the swap lock before FindMatches is called once, so they go
// as one batch. Cells without an item are skipped.
void Scenario::DestroyCells(const std::vector<std::pair<int, int>>& cells) {
    board_->lockSwap = true;
    for (auto [i, j] : cells) {
        if (Item* item = ItemAt(i, j)) item->Destroy(false);
    }
    board_->FindMatches();
    RunUntilQuiet();
}

// Rest means 0.3 seconds of unbroken quiet, because a single quiet frame may fall between two
// stages of a cascade. If quiet starts at 2.0 s, breaks at 2.2 s and returns at 2.25 s, the wait
// ends at about 2.55 s. The limit counts game time, not real time.
bool Scenario::RunUntilQuiet(float maxSeconds) {
    float quietSince = -1.0f;
    const float step = options_.fastForward ? 0.0f : 1.0f / 60.0f;
    float elapsed = 0.0f;
    while (elapsed < maxSeconds) {
        const double before = backend_.world().clock().time;
        if (options_.fastForward) {
            backend_.RunFastForward(0.05f);
        } else {
            backend_.Step(step);
        }
        // Adds what the world clock really advanced, so the limit holds in both run modes.
        elapsed += static_cast<float>(backend_.world().clock().time - before);
        // A finished level stays in OPENING_POPUP, which the quiet test below does not accept, so
        // an open win or lose popup with no matching under way counts as rest too.
        const bool ended = World::Find("WinPopup(Clone)") || World::Find("LosePopup(Clone)");
        if (ended && board_->state == GAME_STATE::OPENING_POPUP && board_->matching == 0) return true;
        const bool quiet = board_->state == GAME_STATE::WAITING_USER_SWAP && board_->IsQuiet();
        const float now = static_cast<float>(backend_.world().clock().time);
        if (!quiet) {
            quietSince = -1.0f;
        } else if (quietSince < 0.0f) {
            quietSince = now;
        } else if (now - quietSince >= 0.3f) {
            return true;
        }
    }
    // Records a non-fatal failure; the test goes on unless the caller acts on the false result.
    ADD_FAILURE() << "the board did not come to rest in " << maxSeconds << " s";
    return false;
}

std::string Scenario::Picture() const {
    std::string out;
    for (int i = 0; i < board_->Rows(); ++i) {
        if (i) out += "\n";
        for (int j = 0; j < board_->Columns(); ++j) {
            if (j) out += " ";
            Node* node = board_->GetNode(i, j);
            if (!node) {
                out += "#";
                continue;
            }
            LayeredCell cell;
            Item* item = node->GetItem();
            const bool noTile = !node->tile || node->tile->type == TILE_TYPE::NONE;
            // A piece on a cell with no tile or a pass-through tile gets a "!" in front, as in
            // "!b", so a misplaced piece stands out instead of looking like a normal cell.
            if (noTile || node->tile->type == TILE_TYPE::PASS_THROUGH) {
                cell.item = item ? "!" + Token(item) : noTile ? "#" : "~";
            } else {
                cell.item = Token(item);
            }
            if (node->waffle) cell.waffle = static_cast<int>(node->waffle->type);
            cell.cage = static_cast<bool>(node->cage);
            out += JoinLayers(cell);
        }
    }
    return out;
}

// Collects every broken rule as text rather than stopping at the first. Links between nodes and
// items are checked at any time, resting positions only on a quiet board, and the counters only
// when no matching or swap lock is active.
std::vector<std::string> Scenario::CheckInvariants() const {
    std::vector<std::string> broken;
    auto cell = [](const Node* n) { return "(" + std::to_string(n->i) + "," + std::to_string(n->j) + ")"; };
    for (const Ref<Node>& ref : board_->nodes) {
        Node* node = ref.get();
        if (!node) {
            broken.push_back("a node is gone");
            continue;
        }
        Item* item = node->GetItem();
        if (!item) continue;
        // The link has to agree both ways: the node names the item and the item names the node.
        if (item->node.get() != node) broken.push_back("item of " + cell(node) + " points to another cell");
        if (!node->CanStoreItem()) broken.push_back("cell " + cell(node) + " cannot hold an item but does");
        if (item->PlacedIn() != node) {
            broken.push_back("item of " + cell(node) + " hangs under another object");
        }
    }
    const bool quiet = board_->IsQuiet();
    if (quiet) {
        for (const Ref<Node>& ref : board_->nodes) {
            Node* node = ref.get();
            Item* item = node ? node->GetItem() : nullptr;
            if (!item) continue;
            if (item->destroying || item->dropping)
                broken.push_back("item of " + cell(node) + " is still busy");
            // Pieces in motion are rightly away from home, hence the check for quiet above. The
            // 0.01 tolerance absorbs rounding left over from movement.
            const Vec3 at = item->Position();
            const Vec3 home = board_->NodeLocalPosition(node->i, node->j);
            if (std::fabs(at.x - home.x) > 0.01f || std::fabs(at.y - home.y) > 0.01f) {
                broken.push_back("item of " + cell(node) + " rests away from its cell");
            }
        }
    }
    // With nothing being resolved these counters must be back at zero; a leftover count means some
    // piece started an action that was never counted as finished.
    if (board_->matching == 0 && !board_->lockSwap) {
        if (board_->destroyingItems != 0)
            broken.push_back("destroyingItems = " + std::to_string(board_->destroyingItems));
        if (board_->droppingItems != 0)
            broken.push_back("droppingItems = " + std::to_string(board_->droppingItems));
        if (board_->flyingItems != 0)
            broken.push_back("flyingItems = " + std::to_string(board_->flyingItems));
    }
    // Goes the other way, from pieces to nodes, to find what the first loop cannot reach: a piece
    // no node holds. If two pieces claim one node, the one the node does not hold is reported.
    for (Item* item : board_->Pieces()) {
        Node* node = item->node.get();
        if (!node || node->GetItem() != item) broken.push_back("an item object has no cell");
    }
    return broken;
}

// Reports all broken rules in one failure along with the board picture, and returns false so a
// caller can stop and add its own context.
bool Scenario::ExpectInvariantsHold() const {
    const std::vector<std::string> broken = CheckInvariants();
    if (broken.empty()) return true;
    std::string report = "broken board invariants:";
    for (const std::string& line : broken) report += "\n  " + line;
    ADD_FAILURE() << report << "\nboard:\n" << Picture();
    return false;
}

// Returns copies in the order the events were recorded, and an empty list when the name never
// occurred.
std::vector<RecordedEvent> Scenario::EventsNamed(const std::string& name) const {
    std::vector<RecordedEvent> out;
    for (const RecordedEvent& e : events_) {
        if (e.name == name) out.push_back(e);
    }
    return out;
}

// One line per event, the name followed by its fields as compact JSON, such as swap
// {"result":"kept"}. The fields keep their insertion order, so lines from two runs can be compared
// as text.
std::vector<std::string> Scenario::EventLines() const {
    std::vector<std::string> lines;
    for (const RecordedEvent& e : events_) lines.push_back(e.name + " " + e.fields.dump());
    return lines;
}

}  // namespace crumble::test
