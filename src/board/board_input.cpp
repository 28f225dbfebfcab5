// What reaches the board from the player: presses, drags and taps on pieces, and the back key.
#include <algorithm>
#include <cmath>
#include <vector>

#include "board/board.h"
#include "board/board_util.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "platform/input.h"
#include "platform/world.h"

namespace crumble {

using namespace board_util;

namespace {

// The finger's point on the board's plane (the origin without a camera).
Vec3 FingerPoint(Vec3 screen) {
    Camera* camera = Camera::main();
    if (!camera) return Vec3{};
    const Vec3 p = camera->ScreenToWorldPoint(screen);
    return Vec3{p.x, p.y, 0};
}

// The piece in the cell under the finger, within the cell's piece-sized square (a piece's untilted
// collider). By cell, not by collider: a wiggling hint or a grown selection turns or widens its
// piece, and the press must still take the piece the finger is on.
Item* PickItem(Board& board, Vec3 screen) {
    Camera* camera = Camera::main();
    if (!camera) return nullptr;
    const Vec3 world = camera->ScreenToWorldPoint(screen);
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

BoardInput BoardInput::Current() {
    return BoardInput{.screen = Input::mousePosition(),
                      .press = Input::GetMouseButtonDown(0),
                      .release = Input::GetMouseButtonUp(0),
                      .back = Input::GetBackKeyDown()};
}

void Board::Update() {
    TakeInput(BoardInput::Current());
}

void Board::TakeInput(const BoardInput& input) {
    UpdateInput(input);
    // After the press and release above, as a drag has always been followed.
    if (draggedItems.empty()) return;
    const Vec3 finger = FingerPoint(input.screen);
    // A copy: following a drag may start a swap, which changes the list.
    followingDrag_.assign(draggedItems.begin(), draggedItems.end());
    for (const Ref<Item>& r : followingDrag_)
        if (Item* item = r.get(); item && item->drag) item->FollowDrag(finger);
    followingDrag_.clear();
    std::erase_if(draggedItems, [](const Ref<Item>& r) { return !r || !r->drag; });
}

void Board::UpdateInput(const BoardInput& input) {
    if (state == GAME_STATE::WAITING_USER_SWAP && !lockSwap && moveLeft >= 1) {
        if (Config().touchIsSwallowed) {
            GameObject* help = FindObject("Help");
            if (help && help->activeInHierarchy()) return;
        }
        // The piece under the finger matters only on a press or a release.
        const bool down = input.press;
        Item* item = down || input.release ? PickItem(*this, input.screen) : nullptr;
        if (booster != BOOSTER_TYPE::NONE) {
            if (down && item) DestroyBoosterItems(item);
        } else if (down) {
            pressedItem = Ref<Item>(item);
            if (item && item->Movable()) {
                item->drag = true;
                if (std::find(draggedItems.begin(), draggedItems.end(), item) == draggedItems.end())
                    draggedItems.emplace_back(item);
                item->mousePostion = FingerPoint(input.screen);
                item->deltaPosition = Vec3{};
                movingGingerbread = false;
                generatingGingerbread = false;
                skipGenerateGingerbread = false;
            }
        } else if (input.release) {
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
    } else if (booster == BOOSTER_TYPE::NONE && state != GAME_STATE::OPENING_POPUP && input.press) {
        // A press the board cannot take now (pieces move, no move is left) is said at once, so a
        // drag on a busy board is never lost unseen. A popup over the board takes the press itself.
        Item* item = PickItem(*this, input.screen);
        if (item && item->node && GameEvents::Wants("swap"))
            GameEvents::Emit("swap", EventFields()
                                         .Add("from", EventCell(item->node.get()))
                                         .Add("to", nullptr)
                                         .Add("result", "refused")
                                         .Add("reason", "busy")
                                         .Take());
    }

    RepairState();

    if (input.back) {
        // An open popup is closed first; a popup with no close handler of its own still gives the board
        // back, so no back key can leave the board covered by nothing.
        const auto close = [this](GameObject* obj, bool dismiss) {
            if (auto* popup = obj->GetComponent<ClosablePopup>()) popup->Close();
            if (!dismiss) return;
            if (auto* handler = obj->GetComponent<PopupCloseHandler>()) {
                handler->CloseButtonClick();
            } else if (playerPopup != PlayerPopup::None) {
                Command({.kind = BoardCommandKind::ClosePopup});
            }
        };
        // A popup already closed (it stays 0.5 s on its way out) no longer takes the back key.
        const auto open = [this](const char* name) -> GameObject* {
            GameObject* obj = FindObject(name);
            auto* popup = obj ? obj->GetComponent<ClosablePopup>() : nullptr;
            return popup && popup->Closing() ? nullptr : obj;
        };
        if (GameObject* shop = open("ShopPopupPlay(Clone)")) {
            close(shop, playerPopup == PlayerPopup::Shop);
            return;
        }
        for (const char* name :
             {"SingleBoosterPopup(Clone)", "RowBoosterPopup(Clone)", "ColumnBoosterPopup(Clone)",
              "RainbowBoosterPopup(Clone)", "OvenBoosterPopup(Clone)"}) {
            if (GameObject* obj = open(name)) {
                close(obj, true);
                return;
            }
        }
        if (GameObject* settings = open("SettingsPopup(Clone)")) {
            close(settings, true);
            return;
        }
        // The settings open only on an idle board (the menu asks the board).
        if (host.settings) host.settings->SettingsClick();
    }
}

}  // namespace crumble
