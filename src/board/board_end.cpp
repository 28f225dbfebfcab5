// Level end: completion, the automatic play of the remaining moves, stars and the saved result, and the
// small popups of the play screen (targets, extra moves, encouragement).
#include <algorithm>
#include <cmath>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_util.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/random.h"

namespace crumble {

using namespace board_util;

bool Board::IsLevelCompleted() const {
    return target1Left == 0 && target2Left == 0 && target3Left == 0 && target4Left == 0;
}

std::vector<Item*> Board::GetRandomItems(int number) const {
    std::vector<Item*> candidates;
    for (Item* item : GetListItems()) {
        if (item && item->node && item->IsCookie()) candidates.push_back(item);
    }
    std::vector<Item*> result;
    while (static_cast<int>(result.size()) < number && !candidates.empty()) {
        const size_t k = static_cast<size_t>(Rng().Range(0, static_cast<int>(candidates.size())));
        result.push_back(candidates[k]);
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return result;
}

std::vector<Item*> Board::GetAllSpecialItems() const {
    std::vector<Item*> specials;
    for (Item* item : GetListItems()) {
        if (item && (item->type == ITEM_TYPE::COOKIE_RAINBOW || Item::IsBreaker(item->type)))
            specials.push_back(item);
    }
    return specials;
}

void Board::ClosePopupNamed(std::string_view name) {
    if (GameObject* obj = FindObject(name)) {
        if (auto* popup = obj->GetComponent<ClosablePopup>()) popup->Close();
    }
}

Routine Board::PreWinAutoPlay() {
    autoFinishing = true;
    HideHint();
    dropTime = 1;
    SetState(GAME_STATE::OPENING_POPUP);
    co_await Wait(0.5f);
    if (completedPopup) completedPopup->OpenPopup();
    AudioMgr().PopupCompletedAudio();
    co_await Wait(1.0f);
    ClosePopupNamed("CompletedPopup(Clone)");
    co_await Wait(0.5f);
    SetState(GAME_STATE::PRE_WIN_AUTO_PLAYING);

    std::vector<Ref<Item>> chosen;
    for (Item* item : GetRandomItems(moveLeft)) chosen.emplace_back(item);
    for (const Ref<Item>& cookie : chosen) {
        if (!cookie) continue;
        cookie->SetRandomNextType();
        cookie->nextSound = false;
        moveLeft -= 1;
        if (UITop) UITop->DecreaseMoves(true);
        Ref<GameObject> starObject(Spawn(Configure::StarGold(), nullptr, Vec3{}));
        // The moves label lives on the canvas (pixels); the star flies in world units.
        const Vec3 startPosition = UITop ? UITop->MovesWorldPosition() : Vec3{};
        const Vec3 endPosition = cookie->Position();
        const Vec3 bending{1, 1, 0};
        const float timeToTravel = 0.2f;
        if (GameObject* flyer = starObject.get()) {
            SetPosition(flyer, startPosition);
            TweenOptions travel;
            travel.duration = timeToTravel;
            travel.ease = Ease::Linear;
            Tweens::ValueTo(
                flyer, 0.0f, 1.0f,
                [=](float u) {
                    SetPosition(flyer,
                                Lerp(startPosition, endPosition, u) + bending * std::sin(Mathf::PI * u));
                },
                travel);
        }
        co_await Wait(timeToTravel);
        if (starObject) crumble::Destroy(starObject.get());
        if (cookie) cookie->Destroy(false);
        co_await Wait(0.1f);
    }
    co_await Wait(0.5f);

    while (!GetAllSpecialItems().empty()) {
        while (true) {
            std::vector<Item*> specials = GetAllSpecialItems();
            if (specials.empty()) break;
            Item* special = specials[static_cast<size_t>(Rng().Range(0, static_cast<int>(specials.size())))];
            if (special->type == ITEM_TYPE::COOKIE_RAINBOW && Level()) {
                special->DestroyItemsSameColor(Level()->RandomColor());
            }
            special->Destroy(false);
            co_await WaitWhileBusy(&destroyingItems);
            Drop();
            co_await WaitWhileBusy(&droppingItems);
            if (GetAllSpecialItems().empty()) break;
        }
        co_await DestroyMatches();
    }
    co_await WaitWhileBusy(&destroyingItems);
    co_await WaitWhileBusy(&droppingItems);
    co_await Wait(0.5f);
    autoFinishing = false;
    EndLevel(true);
}

bool Board::EndLevel(bool won) {
    if (levelWon) return false;
    levelWon = won;
    if (won) SaveLevelInfo();
    SetState(GAME_STATE::OPENING_POPUP);
    if (PopupLauncher* popup = won ? winPopup.get() : losePopup.get()) popup->OpenPopup();
    if (won) {
        AudioMgr().PopupWinAudio();
    } else {
        AudioMgr().PopupLoseAudio();
    }
    GameEvents::Emit("level_end",
                     {{"result", won ? "win" : "lose"}, {"score", score}, {"stars", won ? star : 0}});
    return true;
}

int Board::StarsForScore() const {
    const LevelLoader* level = Level();
    if (!level || score < level->score1Star) return 0;
    if (score < level->score2Star) return 1;
    return score < level->score3Star ? 2 : 3;
}

void Board::SaveLevelInfo() {
    LevelLoader* level = Level();
    if (!level) return;
    star = StarsForScore();
    ProgressStore* data = host.progress.get();
    if (!data) return;
    data->SaveLevelStatistics(level->level, score, star);
    const int opened = data->GetOpendedLevel();
    const int maxLevel = Config().maxLevel;
    if (level->level == opened && opened < maxLevel) data->SaveOpendedLevel(opened + 1);
    if (star == 0) return;
    const int bonus = star == 3 ? Config().bonus3Star : star == 2 ? Config().bonus2Star : Config().bonus1Star;
    data->SavePlayerCoin(data->GetPlayerCoin() + bonus);
}

void Board::TargetPopup() {
    rules_.Start(StartTargetPopup());
}

Routine Board::StartTargetPopup() {
    SetState(GAME_STATE::OPENING_POPUP);
    co_await Wait(0.5f);
    AudioMgr().PopupTargetAudio();
    if (targetPopup) targetPopup->OpenPopup();
    co_await Wait(1.0f);
    ClosePopupNamed("TargetPopup(Clone)");
    co_await Wait(0.5f);
    SetState(GAME_STATE::WAITING_USER_SWAP);
    if (host.tutorial && host.tutorial->help) {
        host.tutorial->Show();
    } else {
        rules_.Start(CheckHint());
    }
    if (Config().beginFiveMoves) rules_.Start(Plus5MovesPopup());
}

Routine Board::Plus5MovesPopup() {
    Config().beginFiveMoves = false;
    if (plus5MovesPopup) plus5MovesPopup->OpenPopup();
    co_await Wait(1.0f);
    ClosePopupNamed("Plus5MovesPopup(Clone)");
}

void Board::ShowInspiringPopup() {
    // Which cheer shows is looks only, so it leaves the rules' draws alone.
    const int k = Rng().Stream(0x6368656572ULL + static_cast<std::uint64_t>(moveLeft)).Range(0, 3);
    AudioManager& audio = AudioMgr();
    if (k == 0) {
        rules_.Start(InspiringPopup(amazingPopup, k));
        audio.amazingAudio();
    } else if (k == 1) {
        rules_.Start(InspiringPopup(excellentPopup, k));
        audio.exellentAudio();
    } else {
        rules_.Start(InspiringPopup(greatPopup, k));
        audio.greatAudio();
    }
}

Routine Board::InspiringPopup(Ref<PopupLauncher> popupOpener, int encouraging) {
    if (showingInspiringPopup) {
        co_await NextFrame();
    } else {
        showingInspiringPopup = true;
    }
    if (popupOpener) popupOpener->OpenPopup();
    co_await Wait(1.0f);
    static constexpr const char* kNames[] = {"AmazingPopup(Clone)", "ExcellentPopup(Clone)",
                                             "GreatPopup(Clone)"};
    if (encouraging >= 0 && encouraging <= 2) ClosePopupNamed(kNames[encouraging]);
    co_await Wait(1.0f);
    showingInspiringPopup = false;
}

}  // namespace crumble
