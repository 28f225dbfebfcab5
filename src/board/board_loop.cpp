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
    GenerateBoard();
    BeginBooster();
    GenerateNoMatches();
    StartRoutine(StartTargetPopup());
}

bool Board::RepairState() {
    if (state == GAME_STATE::DESTROYING_ITEMS && !autoFinishing && IsQuiet())
        SetState(GAME_STATE::WAITING_USER_SWAP);
    return state == GAME_STATE::WAITING_USER_SWAP;
}

bool Board::IsQuiet() const {
    return destroyingItems == 0 && droppingItems == 0 && flyingItems == 0 && matching == 0 && !lockSwap;
}

namespace {

// The piece in the cell under the finger, within the cell's piece-sized square (a piece's untilted
// collider). By cell, not by collider: a wiggling hint or a grown selection turns or widens its
// piece, and the press must still take the piece the finger is on.
Item* PickItem(Board& board) {
    Camera* camera = Camera::main();
    if (!camera) return nullptr;
    const Vec3 world = camera->ScreenToWorldPoint(Input::mousePosition());
    const Vec3 local = board.gameObject()->InverseTransformPoint(Vec3{world.x, world.y, 0.0f});
    const Vec3 origin = board.NodeLocalPosition(0, 0);
    const float size = Board::NodeSize();
    const auto i = static_cast<int>(std::lround((origin.y - local.y) / size));
    const auto j = static_cast<int>(std::lround((local.x - origin.x) / size));
    Node* node = board.GetNode(i, j);
    if (!node) return nullptr;
    const Vec3 centre = board.NodeLocalPosition(i, j);
    constexpr float kHalfPiece = 0.45f;
    if (std::fabs(local.x - centre.x) > kHalfPiece || std::fabs(local.y - centre.y) > kHalfPiece)
        return nullptr;
    return node->GetItem();
}

}  // namespace

void Board::Update() {
    UpdateInput();
    // After the press and release above, as a drag has always been followed.
    if (draggedItems.empty()) return;
    for (const Ref<Item>& r : std::vector<Ref<Item>>(draggedItems))
        if (Item* item = r.get(); item && item->drag) item->FollowDrag();
    std::erase_if(draggedItems, [](const Ref<Item>& r) { return !r || !r->drag; });
}

void Board::UpdateInput() {
    if (state == GAME_STATE::WAITING_USER_SWAP && !lockSwap && moveLeft >= 1) {
        if (Config().touchIsSwallowed) {
            GameObject* help = FindObject("Help");
            if (help && help->activeInHierarchy()) return;
        }
        // The piece under the finger matters only on a press or a release.
        const bool down = Input::GetMouseButtonDown(0);
        Item* item = down || Input::GetMouseButtonUp(0) ? PickItem(*this) : nullptr;
        if (booster != BOOSTER_TYPE::NONE) {
            if (down && item) DestroyBoosterItems(item);
        } else if (down) {
            pressedItem = Ref<Item>(item);
            if (item && item->Movable()) {
                item->drag = true;
                if (std::find(draggedItems.begin(), draggedItems.end(), item) == draggedItems.end())
                    draggedItems.emplace_back(item);
                item->mousePostion = item->GetMousePosition();
                item->deltaPosition = Vec3{};
                movingGingerbread = false;
                generatingGingerbread = false;
                skipGenerateGingerbread = false;
            }
        } else if (Input::GetMouseButtonUp(0)) {
            Item* pressed = pressedItem.get();
            pressedItem = Ref<Item>();
            // Released where it was pressed, without moving past the drag's dead zone: a tap.
            const bool tap = pressed && pressed == item && item->swapDirection == Vec3{};
            if (item) {
                item->drag = false;
                item->swapDirection = Vec3{};
            }
            if (tap) TapItem(item);
        }
    }

    RepairState();

    if (Input::GetBackKeyDown()) {
        if (GameObject* shop = FindObject("ShopPopupPlay(Clone)")) {
            if (auto* popup = shop->GetComponent<ClosablePopup>()) popup->Close();
            return;
        }
        for (const char* name :
             {"SingleBoosterPopup(Clone)", "RowBoosterPopup(Clone)", "ColumnBoosterPopup(Clone)",
              "RainbowBoosterPopup(Clone)", "OvenBoosterPopup(Clone)"}) {
            if (GameObject* obj = FindObject(name)) {
                if (auto* popup = obj->GetComponent<ClosablePopup>()) popup->Close();
                if (auto* handler = obj->GetComponent<PopupCloseHandler>()) handler->CloseButtonClick();
                return;
            }
        }
        if (GameObject* settings = FindObject("SettingsPopup(Clone)")) {
            if (auto* popup = settings->GetComponent<ClosablePopup>()) popup->Close();
            if (auto* handler = settings->GetComponent<PopupCloseHandler>()) handler->CloseButtonClick();
            return;
        }
        if (host.settings) host.settings->SettingsClick();
    }
}

void Board::FindMatches() {
    StartRoutine(DestroyMatches());
}

Routine Board::WaitWhileBusy(const int32_t* counter) {
    while (*counter > 0) co_await Wait(0.1f);
}

Routine Board::DestroyMatches() {
    matching += 1;
    while (true) {
        DestroyMatchedItems();
        co_await WaitWhileBusy(&destroyingItems);
        Drop();
        co_await WaitWhileBusy(&droppingItems);
        if (!GetMatches(FIND_DIRECTION::NONE, 3).empty() || CollectCollectible()) {
            dropTime += 1;
            continue;
        }
        break;
    }
    co_await WaitWhileBusy(&flyingItems);
    if (matching >= 2) {
        matching -= 1;
        co_return;
    }
    if (state == GAME_STATE::WAITING_USER_SWAP && !autoFinishing) {
        if (moveLeft >= 1 && IsLevelCompleted()) {
            StartRoutine(PreWinAutoPlay());
        } else if (moveLeft >= 1) {
            if (MoveGingerbread()) {
                co_await Wait(Config().swapTime);
                co_await Wait(0.2f);
                FindMatches();
            }
            if (GenerateGingerbread()) {
                co_await Wait(0.2f);
                FindMatches();
            }
            if (host.tutorial && host.tutorial->help) {
                host.tutorial->Show();
            } else {
                StartRoutine(CheckHint());
            }
        } else if (moveLeft == 0 && IsLevelCompleted()) {
            EndLevel(true);
        } else if (moveLeft == 0 && EndLevel(false)) {
            co_await Wait(1.0f);
            if (host.ads) host.ads->ShowAd();
        }
    }
    matching -= 1;
    if (dropTime >= Config().encouragingPopup && state == GAME_STATE::WAITING_USER_SWAP &&
        !showingInspiringPopup) {
        ShowInspiringPopup();
    }
    co_await Wait(0.2f);
    // A routine started by this one (after a gingerbread climb) may still be resolving; the last routine
    // to finish releases the input, so no swap lands in the middle of a cascade.
    if (matching == 0) {
        lockSwap = false;
        RepairState();
    }
}

}  // namespace crumble
