// Boosters acting on the board: the start boosters applied when the board is built and the in-play
// boosters that act on a touched piece.
#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_util.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/log.h"
#include "platform/random.h"
#include "progress/booster.h"
#include "progress/game_data.h"
#include "ui/help.h"

namespace crumble {

using namespace board_util;

namespace {

std::vector<Item*> MovablePlainCookies(const Board& board) {
    std::vector<Item*> candidates;
    for (Item* item : board.GetListItems()) {
        if (item && item->IsCookie() && item->Movable()) candidates.push_back(item);
    }
    return candidates;
}

Item* PickOne(const std::vector<Item*>& candidates) {
    if (candidates.empty()) return nullptr;
    return candidates[static_cast<size_t>(Rng().Range(0, static_cast<int>(candidates.size())))];
}

}  // namespace

void Board::BeginBooster() {
    Configure* config = Config();
    GameData* data = GameData::instance;
    if (!config) return;
    if (config->beginFiveMoves) {
        if (data) data->SaveBeginFiveMoves(data->GetBeginFiveMoves() - 1);
        moveLeft += config->plusMoves;
    }
    if (config->beginRainbow) {
        config->beginRainbow = false;
        if (data) data->SaveBeginRainbow(data->GetBeginRainbow() - 1);
        // A board without a movable plain cookie has nowhere to put it; the booster is spent anyway.
        if (Item* item = PickOne(MovablePlainCookies(*this))) item->ChangeToRainbow();
    }
    if (config->beginBombBreaker) {
        config->beginBombBreaker = false;
        if (data) data->SaveBeginBombBreaker(data->GetBeginBombBreaker() - 1);
        if (Item* item = PickOne(MovablePlainCookies(*this))) item->ChangeToBombBreaker();
    }
}

void Board::DestroyBoosterItems(Item* boosterItem) {
    if (!boosterItem) return;
    if (boosterItem->Destroyable() && booster != BOOSTER_TYPE::OVEN_BREAKER) {
        if (booster == BOOSTER_TYPE::RAINBOW_BREAKER && !boosterItem->IsCookie()) return;
        if (booster != BOOSTER_TYPE::SINGLE_BREAKER) {
            // placeholder: boosters on the board complete the row, column and rainbow breakers; until
            // then the touch is ignored and the booster stays armed.
            Log("Board: this booster is not available yet");
            return;
        }
        lockSwap = true;
        DestroySingleBooster(boosterItem);
        if (Booster::instance) Booster::instance->BoosterComplete();
        const int level = Level() ? Level()->level : 0;
        if ((level == 7 || level == 12 || level == 15 || level == 18) && Help::instance && Help::instance->step == 2) {
            Help::instance->Hide();
        }
        return;
    }
    if (boosterItem->Movable() && booster == BOOSTER_TYPE::OVEN_BREAKER) {
        // placeholder: boosters on the board complete the oven exchange.
        Log("Board: the oven booster is not available yet");
    }
}

void Node::AddOvenBoosterActive() {
    if (!board) return;
    GameObject* highlight = Spawn(Configure::BoosterActive(), nullptr, Vec3{});
    if (!highlight) return;
    SetPosition(highlight, board->NodeLocalPosition(i, j));
    ovenActive = Ref<GameObject>(highlight);
}

void Node::RemoveOvenBoosterActive() {
    if (ovenActive) crumble::Destroy(ovenActive.get());
    ovenActive = Ref<GameObject>();
}

void Board::DestroySingleBooster(Item* boosterItem) {
    HideHint();
    if (AudioManager* audio = AudioMgr()) audio->SingleBoosterAudio();
    if (boosterItem->type == ITEM_TYPE::COOKIE_RAINBOW && Level()) {
        boosterItem->DestroyItemsSameColor(Level()->RandomColor());
    }
    boosterItem->Destroy(false);
    StartRoutine(DestroyMatches());
}

}  // namespace crumble
