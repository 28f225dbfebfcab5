// The rules' state of a board as one plain value: cells, pieces by number, counters, the running
// routines, the rules' clock and its queue, and the rules' random stream. Taken from a board at rest
// (Board::CopyRules) and put into another board of the same level at the same moment
// (Board::RestoreRules), it plays on as the original does.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/item.h"
#include "kinds/board_types.h"
#include "kinds/item_type.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/rule_clock.h"

namespace crumble {

struct RulesState {
    static constexpr std::int32_t kNoCell = -1;

    struct Piece {
        std::uint64_t id = 0;
        std::int32_t cell = kNoCell;      // the cell that holds it (node)
        std::int32_t placedIn = kNoCell;  // the cell it is placed under
        std::int32_t neighborCell = kNoCell;
        std::uint64_t swapItem = 0;
        int32_t color = 0;
        ITEM_TYPE type = ITEM_TYPE::NONE;
        ITEM_TYPE next = ITEM_TYPE::NONE;
        BREAKER_EFFECT effect = BREAKER_EFFECT::NORMAL;
        bool drag = false;
        bool nextSound = true;
        bool destroying = false;
        bool destroyStarted = false;
        bool dropping = false;
        bool changing = false;
        Vec3 mousePostion{};
        Vec3 deltaPosition{};
        Vec3 swapDirection{};
        std::vector<Vec3> dropPath;
        Vec3 fallEnd{};
        int sortingOrder = 3;
        Vec3 local{};
        double appliedAt = -1.0;
        std::vector<Item::Motion> motions;
        std::uint64_t nextMotion = 1;
        // Where gravity last found it at rest (a cell, with the board where it stands now), which
        // spares it the next look.
        std::int32_t restingIn = kNoCell;
        std::vector<RoutineHandle> ownedRoutines;
    };
    struct Cell {
        WAFFLE_TYPE waffle = WAFFLE_TYPE::NONE;
        CAGE_TYPE cage = CAGE_TYPE::NONE;
        std::uint64_t item = 0;
    };
    struct PieceTimer {
        std::uint64_t piece = 0;
        std::uint64_t serial = 0;
        Board::PieceStep step = Board::PieceStep::Call;
        PieceCall call = PieceCall::None;
    };

    // The board's counters and flags, as Board declares them.
    GAME_STATE state = GAME_STATE::PREPARING_LEVEL;
    bool lockSwap = false;
    int32_t moveLeft = 0, dropTime = 0, score = 0, star = 0;
    int32_t targetLeft[4] = {};
    BOOSTER_TYPE booster = BOOSTER_TYPE::NONE;
    std::vector<std::uint64_t> boosterItems;
    std::uint64_t ovenTouchItem = 0;
    int32_t destroyingItems = 0, droppingItems = 0, flyingItems = 0, matching = 0;
    bool movingGingerbread = false, generatingGingerbread = false, skipGenerateGingerbread = false;
    bool showingInspiringPopup = false, autoFinishing = false, levelWon = false, noMoveLeft = false;
    int32_t skipGingerbreadCount = 0;
    std::vector<std::uint64_t> changingList, sameColorList, draggedItems, hintItems;
    std::uint64_t touchedItem = 0, swappedItem = 0, pressedItem = 0, selectedItem = 0;
    Vec3 selectedScale{1.0f, 1.0f, 1.0f};
    int32_t checkHintCall = 0, showHintCall = 0;
    PlayerPopup playerPopup = PlayerPopup::None;

    int rows = 0, columns = 0;
    std::vector<Cell> cells;    // row by row
    std::vector<Piece> pieces;  // in the board's order
    std::uint64_t nextPieceId = 1;
    std::map<std::uint64_t, Board::RuleStep> steps;
    std::uint64_t nextStep = 1;
    std::vector<PieceTimer> pieceTimers;
    std::vector<std::uint32_t> freePieceTimers;
    std::vector<Board::PopupLife> popups;
    std::uint64_t nextPopup = 1;
    // The board's own place once it has slid, and its slides.
    bool placed = false;
    Vec3 at{};
    double slideAppliedAt = -1.0;
    std::vector<Item::Motion> slides;
    std::uint64_t nextSlide = 1;
    RuleClock::Snapshot clock;
    Random random;
};

// What a board that draws nothing leaves for the next board of its level on this thread (a headless
// play keeps it between plays): its cells with their tiles, its pieces' memory and reference tokens,
// and the lists it sized for its turns, all emptied. The next board starts as a new one does, only
// without making them again. Cells hold no pictures, so only boards that draw nothing keep them.
struct Board::Storage {
    int rows = 0, columns = 0;
    std::vector<TILE_TYPE> tiles;  // the tile layer the cells were built from
    std::vector<std::unique_ptr<Node>> cells;
    std::vector<Ref<Node>> nodes;
    std::vector<std::unique_ptr<Item>> items, spareItems;
    std::vector<std::shared_ptr<detail::Life>> heldTokens;
    std::vector<Item*> pieceById, leaving, spareLeaving, lineScratch, verticalScratch;
    MatchLines checkedLines, spareLines, rowLines;
    std::vector<std::vector<Item*>> spareAreas;
    std::vector<PieceTimer> pieceTimers;
    std::vector<std::uint32_t> freePieceTimers;
    std::vector<std::map<std::uint64_t, RuleStep>::node_type> spareSteps;
    std::vector<PopupLife> popups;
    std::vector<std::pair<std::uint64_t, Ref<GameObject>>> popupViews;
    std::vector<Ref<Item>> followingDrag;

    // Trades every list but the cells with the board's.
    void SwapLists(Board& board);
};

}  // namespace crumble
