// Scenario driver for board tests: a small level from a text picture, a fixed seed, the headless
// backend, moves made through the pointer like a player, and the board compared with a picture.
//
// Picture legend (cells separated by blanks, rows by new lines; used both to write a level and to read
// the board back):
//   b g o p r y      plain cookies blue, green, orange, purple, red, yellow
//   b| b- b* bx      breakers of that colour: column, row, bomb, X (any colour letter)
//   @                rainbow
//   m                marshmallow
//   Gb ... Gy        gingerbread of a colour
//   C1 ... C6        chocolate with that many layers
//   Kb ... Ky        rock candy of a colour
//   $1 ... $20       collectible number n
//   ?                a random cookie (level input only)
//   .                a playable cell without an item
//   #                no cell (tile NONE)
//   ~                a pass-through cell
//   !x               (read back only) item x on a cell that cannot hold one
// Layers wrap the cell's token: a cage in brackets, the waffle under it as a suffix giving its layers.
//   [x]              x under a cage                    e.g. [b] [C3]
//   x_1 x_2 x_3      x on a waffle of 1, 2 or 3 layers e.g. b_2 Gb_1 ._3
//   [x]_n            both                              e.g. [r]_1
// A level may give its layers this way or as separate pictures of the same shape (LevelFixture::waffles:
// "1" "2" "3"; LevelFixture::cages: "c"; "." nothing); the board always reads back in the first form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/board.h"
#include "kinds/item_type.h"
#include "platform/headless/headless.h"

namespace crumble::test {

struct LevelFixture {
    std::string items{};
    std::string waffles{};  // optional
    std::string cages{};    // optional
    int moves = 20;
    std::string cookies = "1,1,1,1,1,1";
    std::string cookiesWeight = "1,1,1,1,1,1";
    std::string target1 = "2,5,1";
    std::string target2{};
    std::string target3{};
    std::string target4{};
    int score1 = 100;
    int score2 = 200;
    int score3 = 300;
    nlohmann::ordered_json extraProperties = nlohmann::ordered_json::object();
};

// The level as the JSON text of a level file (shared tileset embedded).
std::string LevelJson(const LevelFixture& fixture);

struct RecordedEvent {
    std::string name;
    nlohmann::ordered_json fields;
    float time = 0.0f;
};

struct ScenarioOptions {
    std::uint64_t seed = 7;
    bool fastForward = false;
    bool checkSwap = true;
    // Off by default: a fixture without a move would be recoloured by the dead-board check.
    bool showHint = false;
    int levelNumber = 1;
    // The level's tutorial runs (level 1 has one); off, fixtures play the rules alone.
    bool tutorial = false;
};

// A loaded scenario checks the board's invariants when it goes out of scope and fails the test if one
// is broken, unless the test has already failed fatally or called EndsMidResolve().
class Scenario {
  public:
    explicit Scenario(ScenarioOptions options = {});
    ~Scenario();

    // Loads the level text and builds the play scene; runs until the board waits for the first swap.
    // False (with a test failure) when the level does not load or the board never becomes ready.
    bool Load(const std::string& levelJson);
    bool Load(const LevelFixture& fixture) { return Load(LevelJson(fixture)); }

    Board& board() { return *board_; }
    HeadlessBackend& backend() { return backend_; }
    Item* ItemAt(int i, int j) const;

    // Presses on the item of cell (i, j), drags `distance` world units towards a neighbour, releases,
    // then runs until the board is quiet.
    void Drag(int i, int j, SWAP_DIRECTION direction, float distance = 0.6f);
    // Drags with an explicit finger movement (world units, dx, dy) from the cell's centre.
    void DragBy(int i, int j, float dx, float dy);
    // Starts destruction of the items in the given cells, then the resolve routine, as a breaker or a
    // booster would; runs until quiet.
    void DestroyCells(const std::vector<std::pair<int, int>>& cells);

    // Runs frames until the board is quiet: waiting for a swap with no counter busy for 0.3 s, or a
    // level-end popup is open. False after maxSeconds.
    bool RunUntilQuiet(float maxSeconds = 60.0f);
    void Run(float seconds);

    std::string Picture() const;
    // Broken invariants, one line each; empty when all hold.
    std::vector<std::string> CheckInvariants() const;
    // Adds a test failure listing every broken invariant and the board; false when one is broken.
    bool ExpectInvariantsHold() const;
    // For a scenario that stops on purpose while the board is still resolving (items half-way, counters
    // busy): skips the check at the end.
    void EndsMidResolve() { endsMidResolve_ = true; }

    // Called after each event is recorded: a test can act at the moment something happens.
    std::function<void(const RecordedEvent&)> onEvent;
    const std::vector<RecordedEvent>& events() const { return events_; }
    std::vector<RecordedEvent> EventsNamed(const std::string& name) const;
    void ClearEvents() { events_.clear(); }
    // Events as text lines without their times, for comparing two runs.
    std::vector<std::string> EventLines() const;

  private:
    void Step();
    Vec2 Screen(Vec3 world) const;

    ScenarioOptions options_;
    mutable HeadlessBackend backend_;
    Board* board_ = nullptr;
    bool loaded_ = false;
    bool endsMidResolve_ = false;
    std::vector<RecordedEvent> events_;
    std::string dataDir_;
};

// Token of an item, or of an item type, in the picture legend.
std::string Token(const Item* item);
std::string TypeToken(ITEM_TYPE type);

// Normalises a picture written in a test: trims each line and joins cells with single blanks.
std::string Pic(const std::string& picture);

}  // namespace crumble::test
