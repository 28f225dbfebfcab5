#include "ui/result_popups.h"

#include <algorithm>
#include <string>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/game_events.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/world.h"
#include "ui/hud_widgets.h"
#include "ui/loading.h"
#include "ui/popup_face.h"
#include "ui/transition.h"
#include "ui/ui_top.h"

namespace crumble {

namespace {

Board* SceneBoard() {
    if (GameObject* obj = World::Find("Board")) return obj->GetComponent<Board>();
    return nullptr;
}

int LevelNumber() {
    return LevelLoader::instance ? LevelLoader::instance->level : 0;
}

bool Drawn() {
    const Renderer* renderer = World::Current().renderer();
    return renderer && renderer->drawsEveryFrame();
}

void SetShown(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

void LeavePlay(std::string_view button) {
    // The screen is already on its way out: a second press changes nothing.
    if (Transition::m_canvas) return;
    const int level = LevelNumber();
    if (GameEvents::Wants("restart")) {
        EventFields fields;
        fields.Add("level", level);
        fields.Add("button", button);
        GameEvents::Emit("restart", fields);
    }
    // Every way out of the play screen leads to the map, which opens the level popup that
    // Configure.autoPopup names. A designer's level file, which the map cannot open, and a game built
    // with the play screen alone (an older window log played back) start the level again instead.
    const bool designerFile = LevelLoader::instance && LevelLoader::instance->designerFile;
    if (!designerFile && SceneManager::BuildIndexOf(scene_names::kMap) >= 0) {
        Transition::LoadLevel(std::string(scene_names::kMap), 1.0f, Color::black);
        return;
    }
    if (SceneManager::BuildIndexOf(kPlayScene) < 0) {
        Log("No play scene to load: level " + std::to_string(level) + " cannot start again here");
        return;
    }
    Log("Level " + std::to_string(level) + " starts again (" + std::string(button) + ")");
    Transition::LoadLevel(std::string(kPlayScene), 1.0f, Color::black);
}

// A win popup shown without an opener (none in the game) begins at its start instead.
void UIWinPopup::Start() {
    if (!begun_) OnPopupOpened();
}

void UIWinPopup::OnPopupOpened() {
    if (begun_) return;
    begun_ = true;
    Board* board = SceneBoard();
    const int star = board ? board->star : 0;
    const int score = board ? board->score : 0;
    const Configure& config = Configure::Current();
    SetText(levelText, "Level " + std::to_string(LevelNumber()));
    SetShown(star1, false);
    SetShown(star2, false);
    SetShown(star3, false);
    if (buttonText && buttonText->parent()) buttonText->parent()->SetActive(false);
    const int bonus = star == 3 ? config.bonus3Star : star == 2 ? config.bonus2Star : star == 1 ? config.bonus1Star : 0;
    SetText(bonusText, "+" + std::to_string(bonus));
    if (Drawn()) {
        StartRoutine(CountScore(score));
    } else {
        SetText(scoreText, "Score: " + std::to_string(score));
    }
    if (UIImage* image = ImageOf(cake)) {
        const std::string path =
            Configure::Cake("cake_" + std::to_string(LevelLoader::instance ? LevelLoader::instance->cake : 1) + "_4");
        if (Resources::HasSprite(path)) image->sprite = Resources::LoadSprite(path);
    }
    if (LevelNumber() == config.maxLevel) SetText(buttonText, "Close");
    if (Configure* live = Configure::instance) live->life = std::min(live->life + 1, live->maxLife);
    StartRoutine(ShowStars());
}

// The score climbs to its total while the stars come in.
Routine UIWinPopup::CountScore(int score) {
    constexpr float kSeconds = 1.0f;
    const double start = World::Current().clock().time;
    for (;;) {
        const float u = static_cast<float>(std::min(1.0, (World::Current().clock().time - start) / kSeconds));
        SetText(scoreText, "Score: " + std::to_string(static_cast<int>(static_cast<float>(score) * u)));
        if (u >= 1.0f) co_return;
        co_await NextFrame();
    }
}

void UIWinPopup::ShowStar(int n) {
    const Ref<GameObject>& star = n == 1 ? star1 : n == 2 ? star2 : star3;
    SetShown(star, true);
    AudioManager& audio = AudioManager::Current();
    if (n == 1) audio.Star1Audio();
    if (n == 2) audio.Star2Audio();
    if (n == 3) audio.Star3Audio();
    if (!star || !Drawn()) return;
    // The star lands with a bump; its burst is an effect template where the board registered one.
    star->SetLocalScale(Vec3{1.6f, 1.6f, 1.0f});
    Tweens::ScaleTo(star.get(), Vec3{1, 1, 1}, {.duration = 0.3f, .ease = Ease::EaseOutBack});
    if (Resources::Has(Configure::StarExplode())) {
        if (GameObject* burst = Resources::Instantiate(Configure::StarExplode())) {
            burst->SetParent(star.get(), false);
        }
    }
}

Routine UIWinPopup::ShowStars() {
    co_await Wait(1.0f);
    Board* board = SceneBoard();
    const int star = board ? board->star : 0;
    if (star >= 1) ShowStar(1);
    if (star >= 2) {
        co_await Wait(0.5f);
        ShowStar(2);
    }
    if (star >= 3) {
        co_await Wait(0.5f);
        ShowStar(3);
    }
    co_await Wait(0.5f);
    if (Board* b = SceneBoard(); b && b->host.ads) b->host.ads->ShowAd();
    co_await Wait(0.5f);
    if (buttonText && buttonText->parent()) buttonText->parent()->SetActive(true);
}

void UIWinPopup::MapAutoPopup() {
    if (Configure* config = Configure::instance) config->autoPopup = LevelNumber() + 1;
    LeavePlay("continue");
}

void UILosePopup::Start() {
    Board* board = SceneBoard();
    const ProgressStore* data = board ? board->host.progress.get() : nullptr;
    const Configure& config = Configure::Current();
    SetText(coinText, std::to_string(data ? data->GetPlayerCoin() : 0));
    SetText(keepCost, std::to_string(config.keepPlayingCost));
    SetText(skipCost, std::to_string(config.skipLevelCost));
    // A lost level earns no stars: the top bar's marks go back to grey.
    if (UITop* top = UITop::instance) top->ShowStarsLost(true);
}

bool UILosePopup::Pay(int cost) {
    Board* board = SceneBoard();
    ProgressStore* data = board ? board->host.progress.get() : nullptr;
    if (!data) return false;
    if (data->GetPlayerCoin() < cost) {
        if (shopPopup && shopPopup->CanOpen()) {
            shopPopup->OpenPopup();
        } else {
            Log("Not enough coins, and no shop to show");
        }
        return false;
    }
    AudioManager::Current().CoinPayAudio();
    data->SavePlayerCoin(data->GetPlayerCoin() - cost);
    SetText(coinText, std::to_string(data->GetPlayerCoin()));
    return true;
}

void UILosePopup::KeepButtonClick() {
    AudioManager::Current().ButtonClickAudio();
    Board* board = SceneBoard();
    // Asked first, so coins are never paid for moves the board would refuse.
    if (!board || board->state != GAME_STATE::OPENING_POPUP || board->moveLeft > 0) return;
    if (!Pay(Configure::Current().keepPlayingCost)) return;
    // The number of moves given is 5 whatever the start booster's plusMoves says.
    if (!board->Command({.kind = BoardCommandKind::KeepPlaying, .moves = 5})) return;
    if (UITop* top = UITop::instance) {
        top->Set5Moves();
        top->ShowStarsLost(false);
    }
    face::ClosePopupOf(gameObject());
}

void UILosePopup::SkipButtonClick() {
    AudioManager::Current().ButtonClickAudio();
    Board* board = SceneBoard();
    if (!board || !Pay(Configure::Current().skipLevelCost)) return;
    board->Command({.kind = BoardCommandKind::SkipLevel});
    if (Configure* config = Configure::instance) config->autoPopup = LevelNumber() + 1;
    LeavePlay("skip");
}

void UILosePopup::ReplayButtonClick() {
    AudioManager::Current().ButtonClickAudio();
    if (Configure* config = Configure::instance) config->autoPopup = LevelNumber();
    LeavePlay("replay");
}

void UILosePopup::ExitButtonClick() {
    AudioManager::Current().ButtonClickAudio();
    LeavePlay("map");
}

}  // namespace crumble
