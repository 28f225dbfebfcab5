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
    Configure& config = Config();
    ProgressStore* data = host.progress.get();
    if (config.beginFiveMoves) {
        if (data) data->SaveBeginFiveMoves(data->GetBeginFiveMoves() - 1);
        moveLeft += config.plusMoves;
    }
    if (config.beginRainbow) {
        config.beginRainbow = false;
        if (data) data->SaveBeginRainbow(data->GetBeginRainbow() - 1);
        // A board without a movable plain cookie has nowhere to put it; the booster is spent anyway.
        if (Item* item = PickOne(MovablePlainCookies(*this))) item->ChangeToRainbow();
    }
    if (config.beginBombBreaker) {
        config.beginBombBreaker = false;
        if (data) data->SaveBeginBombBreaker(data->GetBeginBombBreaker() - 1);
        if (Item* item = PickOne(MovablePlainCookies(*this))) item->ChangeToBombBreaker();
    }
}

void Board::DestroyBoosterItems(Item* boosterItem) {
    if (!boosterItem) return;
    if (boosterItem->Destroyable() && booster != BOOSTER_TYPE::OVEN_BREAKER) {
        if (booster == BOOSTER_TYPE::RAINBOW_BREAKER && !boosterItem->IsCookie()) return;
        lockSwap = true;
        switch (booster) {
            case BOOSTER_TYPE::SINGLE_BREAKER:
                DestroySingleBooster(boosterItem);
                break;
            case BOOSTER_TYPE::COLUMN_BREAKER:
                rules_.Start(DestroyColumnBooster(boosterItem));
                break;
            case BOOSTER_TYPE::ROW_BREAKER:
                rules_.Start(DestroyRowBooster(boosterItem));
                break;
            case BOOSTER_TYPE::RAINBOW_BREAKER:
                rules_.Start(DestroyRainbowBooster(boosterItem));
                break;
            default:
                break;
        }
        if (host.boosterBar) host.boosterBar->BoosterComplete();
        const int level = Level() ? Level()->level : 0;
        if ((level == 7 || level == 12 || level == 15 || level == 18) && host.tutorial &&
            host.tutorial->step == 2) {
            host.tutorial->Hide();
        }
    }
    if (boosterItem->Movable() && booster == BOOSTER_TYPE::OVEN_BREAKER)
        rules_.Start(DestroyOvenBooster(boosterItem));
}

namespace {

// The row and column boosters: one cell every 0.1 s, a rainbow first clearing a drawn colour.
void DestroyForBooster(Item* item) {
    if (!item) return;
    if (item->type == ITEM_TYPE::COOKIE_RAINBOW && Level())
        item->DestroyItemsSameColor(Level()->RandomColor());
    item->Destroy(false);
}

}  // namespace

Routine Board::DestroyRowBooster(Item* boosterItem) {
    HideHint();
    AudioMgr().RowBoosterAudio();
    std::vector<Ref<Item>> cells;
    for (Item* item : RowItems(boosterItem->node ? boosterItem->node->i : 0)) cells.emplace_back(item);
    for (const Ref<Item>& item : cells) {
        DestroyForBooster(item.get());
        co_await Wait(0.1f);
    }
    FindMatches();
}

Routine Board::DestroyColumnBooster(Item* boosterItem) {
    HideHint();
    AudioMgr().ColumnBoosterAudio();
    std::vector<Ref<Item>> cells;
    for (Item* item : ColumnItems(boosterItem->node ? boosterItem->node->j : 0)) cells.emplace_back(item);
    for (const Ref<Item>& item : cells) {
        DestroyForBooster(item.get());
        co_await Wait(0.1f);
    }
    FindMatches();
}

Routine Board::DestroyRainbowBooster(Item* boosterItem) {
    HideHint();
    AudioMgr().RainbowBoosterAudio();
    boosterItem->DestroyItemsSameColor(boosterItem->color);
    co_await FixedStep();
}

Routine Board::DestroyOvenBooster(Item* boosterItem) {
    Ref<Item> second(boosterItem);
    HideHint();
    if (!ovenTouchItem) {
        ovenTouchItem = second;
        if (second->node) second->node->AddOvenBoosterActive();
        AudioMgr().ButtonClickAudio();
        co_await FixedStep();
        co_return;
    }
    if (ovenTouchItem->node && second->node &&
        ovenTouchItem->node->OrderOnBoard() == second->node->OrderOnBoard()) {
        ovenTouchItem->node->RemoveOvenBoosterActive();
        ovenTouchItem = Ref<Item>();
        AudioMgr().ButtonClickAudio();
        co_await FixedStep();
        co_return;
    }
    lockSwap = true;
    const int level = Level() ? Level()->level : 0;
    if (level == 25 && host.tutorial && host.tutorial->step == 2) host.tutorial->Hide();
    if (second->node) second->node->AddOvenBoosterActive();
    AudioMgr().OvenBoosterAudio();
    AudioMgr().ButtonClickAudio();
    Ref<Item> first = ovenTouchItem;
    const float swapTime = Config().swapTime;
    const Vec3 firstPosition = first->Position();
    const Vec3 secondPosition = second->Position();
    first->MoveTo(secondPosition, swapTime);
    second->MoveTo(firstPosition, swapTime);
    co_await Wait(swapTime);
    // Either piece may have gone meanwhile (a collectible reaching an exit cannot, input is locked), so
    // the exchange happens only when both still stand in their cells.
    if (first && second && first->node && second->node) {
        Node* firstNode = first->node.get();
        Node* secondNode = second->node.get();
        firstNode->RemoveOvenBoosterActive();
        secondNode->RemoveOvenBoosterActive();
        firstNode->item = second;
        secondNode->item = first;
        first->node = Ref<Node>(secondNode);
        second->node = Ref<Node>(firstNode);
        first->PlaceIn(secondNode);
        second->PlaceIn(firstNode);
    }
    ovenTouchItem = Ref<Item>();
    if (host.boosterBar) host.boosterBar->BoosterComplete();
    co_await Wait(0.1f);
    FindMatches();
    co_await FixedStep();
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
    AudioMgr().SingleBoosterAudio();
    if (boosterItem->type == ITEM_TYPE::COOKIE_RAINBOW && Level()) {
        boosterItem->DestroyItemsSameColor(Level()->RandomColor());
    }
    boosterItem->Destroy(false);
    rules_.Start(DestroyMatches());
}

}  // namespace crumble
