// The play loop: the board's start sequence, the per-frame update (touches, state repair, back key),
// and the resolve routine that ends every change of the board with one end-of-turn decision.
#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_templates.h"
#include "board/board_util.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/world.h"

namespace crumble {

using namespace board_util;

void Board::Awake() {
    ClaimInstance();
    rules_.SetHandler(this);
    rules_.Attach(&world());
    RegisterBoardTemplates();
    if (LevelLoader* level = Level(); level && level->level == 0) level->LoadLevel(true);
}

void Board::SetState(GAME_STATE newState) {
    if (state == newState) return;
    state = newState;
    if (GameEvents::Wants("state"))
        GameEvents::Emit("state", EventFields().Add("state", ToString(newState)).Take());
}

int32_t& Board::TargetLeft(int slot) {
    static thread_local int32_t none = 0;
    switch (slot) {
        case 1:
            return target1Left;
        case 2:
            return target2Left;
        case 3:
            return target3Left;
        case 4:
            return target4Left;
        default:
            none = 0;
            return none;
    }
}

int32_t Board::TargetLeft(int slot) const {
    switch (slot) {
        case 1:
            return target1Left;
        case 2:
            return target2Left;
        case 3:
            return target3Left;
        case 4:
            return target4Left;
        default:
            return 0;
    }
}

void Board::Start() {
    if (InterstitialAds* ads = host.ads.get(); ads && ads->fullShow) {
        ads->ShowAd();
        ads->fullShow = false;
    }
    // Reported even though the field starts with this value, so a log always opens with the state.
    state = GAME_STATE::PREPARING_LEVEL;
    if (GameEvents::Wants("state"))
        GameEvents::Emit("state", EventFields().Add("state", ToString(state)).Take());
    LevelLoader* level = Level();
    if (!level) {
        Log("Board: no level loaded; the board stays empty");
        return;
    }
    moveLeft = level->moves;
    target1Left = level->target1Amount;
    target2Left = level->target2Amount;
    target3Left = level->target3Amount;
    target4Left = level->target4Amount;
    TakeStorage();
    GenerateBoard();
    ReserveForTurns();
    BeginBooster();
    GenerateNoMatches();
    StartStep(RuleRoutine::StartTargetPopup);
}

bool Board::RepairState() {
    if (state == GAME_STATE::DESTROYING_ITEMS && !autoFinishing && IsQuiet())
        SetState(GAME_STATE::WAITING_USER_SWAP);
    return state == GAME_STATE::WAITING_USER_SWAP;
}

bool Board::IsQuiet() const {
    return destroyingItems == 0 && droppingItems == 0 && flyingItems == 0 && matching == 0 && !lockSwap;
}

void Board::FindMatches() {
    StartStep(RuleRoutine::DestroyMatches);
}

// The resolve: destroy the lines, wait for the destroys, let the pieces fall, wait for the falls,
// again while lines or collectibles are left; then, after the flights, the one end-of-turn decision.
Board::StepEnd Board::DestroyMatches(RuleStep& s) {
    enum : std::uint8_t { kBegin, kDestroy, kDestroying, kDropping, kFlying, kClimbed, kClimbSettled,
                          kGenerate, kGenerated, kHint, kLost, kEnd, kReleased };
    for (;;) {
        switch (s.stage) {
            case kBegin:
                matching += 1;
                [[fallthrough]];
            case kDestroy:
                DestroyMatchedItems();
                s.stage = kDestroying;
                [[fallthrough]];
            case kDestroying:
                if (WaitWhileBusy(s, destroyingItems)) return StepEnd::Waits;
                Drop();
                s.stage = kDropping;
                [[fallthrough]];
            case kDropping:
                if (WaitWhileBusy(s, droppingItems)) return StepEnd::Waits;
                ScanLines(FIND_DIRECTION::NONE, 3, checkedLines_);
                // The destroy below runs at once on this same board, so it takes these lines.
                checkedLinesFresh_ = !checkedLines_.empty();
                if (checkedLinesFresh_ || CollectCollectible()) {
                    dropTime += 1;
                    s.stage = kDestroy;
                    continue;
                }
                s.stage = kFlying;
                [[fallthrough]];
            case kFlying:
                if (WaitWhileBusy(s, flyingItems)) return StepEnd::Waits;
                if (matching >= 2) {
                    matching -= 1;
                    return StepEnd::Ends;
                }
                s.stage = kEnd;
                if (state == GAME_STATE::WAITING_USER_SWAP && !autoFinishing) {
                    if (moveLeft >= 1 && IsLevelCompleted()) {
                        StartStep(RuleRoutine::PreWinAutoPlay);
                    } else if (moveLeft >= 1) {
                        if (MoveGingerbread()) return Wait(s, kClimbed, Config().swapTime);
                        s.stage = kGenerate;
                    } else if (moveLeft == 0 && IsLevelCompleted()) {
                        EndLevel(true);
                    } else if (moveLeft == 0 && EndLevel(false)) {
                        return Wait(s, kLost, 1.0f);
                    }
                }
                continue;
            case kClimbed:
                return Wait(s, kClimbSettled, 0.2f);
            case kClimbSettled:
                FindMatches();
                [[fallthrough]];
            case kGenerate:
                if (GenerateGingerbread()) return Wait(s, kGenerated, 0.2f);
                s.stage = kHint;
                continue;
            case kGenerated:
                FindMatches();
                [[fallthrough]];
            case kHint:
                if (host.tutorial && host.tutorial->help) {
                    host.tutorial->Show();
                } else {
                    StartStep(RuleRoutine::CheckHint);
                }
                s.stage = kEnd;
                continue;
            case kLost:
                if (host.ads) host.ads->ShowAd();
                [[fallthrough]];
            case kEnd:
                matching -= 1;
                if (dropTime >= Config().encouragingPopup && state == GAME_STATE::WAITING_USER_SWAP &&
                    !showingInspiringPopup) {
                    ShowInspiringPopup();
                }
                return Wait(s, kReleased, 0.2f);
            case kReleased:
                // A routine started by this one (after a gingerbread climb) may still be resolving; the
                // last routine to finish releases the input, so no swap lands in the middle of a cascade.
                if (matching == 0) {
                    lockSwap = false;
                    RepairState();
                }
                return StepEnd::Ends;
            default:
                return StepEnd::Ends;
        }
    }
}

}  // namespace crumble
