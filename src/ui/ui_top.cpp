#include "ui/ui_top.h"

#include <array>
#include <string>

#include "board/board_util.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "ui/hud_widgets.h"

namespace crumble {

namespace {
// The star's pulse once it has turned gold, one step every 0.05 s.
constexpr std::array<float, 9> kStarPulse = {1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.4f, 1.3f, 1.2f, 1.1f};
}  // namespace

// Runs on the first frame, once the scene has bound the widgets and the level is loaded.
void UITop::Start() {
    const LevelLoader* level = LevelLoader::instance;
    const Configure& config = Configure::Current();
    SetText(levelText, std::to_string(level ? level->level : 0));
    SetText(scoreText, "0");
    moves = level ? level->moves : 0;
    if (config.beginFiveMoves) moves += config.plusMoves;
    SetText(movesText, std::to_string(moves));
    if (level) {
        star1 = level->score1Star;
        star2 = level->score2Star;
        star3 = level->score3Star;
    }
    if (UIImage* bar = ImageOf(progess)) bar->fillAmount = 0.0f;
}

void UITop::UpdateScoreAmount(int score) {
    StartRoutine(StartUpdateScore(score));
}

// Scores are never negative, so each band's divisor is positive whenever that band is reached.
void UITop::UpdateProgressBar(int score) {
    const float s = static_cast<float>(score);
    if (score < star1) {
        progress = s / static_cast<float>(star1) * progress1;
    } else if (score < star2) {
        progress = progress1 + (s - static_cast<float>(star1)) / static_cast<float>(star2 - star1) *
                                   (progress2 - progress1);
        if (!greeting1) {
            greeting1 = true;
            StartRoutine(Star2Gold(progressStar1));
        }
    } else if (score < star3) {
        progress = progress2 + (s - static_cast<float>(star2)) / static_cast<float>(star3 - star2) *
                                   (progress3 - progress2);
        if (!greeting2) {
            greeting2 = true;
            StartRoutine(Star2Gold(progressStar2));
        }
    } else {
        progress = progress3;
        if (!greeting3) {
            greeting3 = true;
            StartRoutine(Star2Gold(progressStar3));
        }
    }
    StartRoutine(StartUpdateProgress(progress));
}

void UITop::DecreaseMoves(bool effect) {
    if (effect) ShowMovesRing();
    if (moves >= 1) {
        moves -= 1;
        SetText(movesText, std::to_string(moves));
    }
}

void UITop::Set5Moves() {
    ShowMovesRing();
    moves = 5;
    SetText(movesText, "5");
}

void UITop::ShowStarsLost(bool lost) {
    const std::optional<Sprite> gold = TemplatePicture(Configure::ProgressGoldStar());
    const Ref<GameObject>* marks[3] = {&progressStar1, &progressStar2, &progressStar3};
    const bool passed[3] = {greeting1, greeting2, greeting3};
    for (int k = 0; k < 3; ++k) {
        UIImage* mark = ImageOf(*marks[k]);
        if (!mark) continue;
        if (lost) {
            mark->sprite = Resources::LoadSprite("ui/star_empty");
        } else if (passed[k] && gold) {
            mark->sprite = *gold;
        }
    }
}

Vec3 UITop::MovesWorldPosition() const {
    return UIWorldPoint(movesText.get());
}

void UITop::ShowMovesRing() {
    if (!board_util::DrawsEveryFrame()) return;  // a look: a world nobody watches makes none
    EffectPool::Current().Get(Configure::RingExplosion(), MovesWorldPosition());
}

// The count-ups are tweens, functions of the time since they began, so they ask for no frames of
// their own and end at their deadline whatever the frame length.
Routine UITop::StartUpdateScore(int target) {
    // `start` is read on every update: it moves only when a count-up ends, so overlapping ones all
    // count from the same value.
    SetText(scoreText, std::to_string(start));
    // The figures in between are for someone watching; a world nobody watches shows the end only.
    if (board_util::DrawsEveryFrame()) {
        Tweens::ValueTo(
            gameObject(), 0.0f, 1.0f,
            [this, target](float u) {
                const double from = start;
                const double shown = from + (static_cast<double>(target) - from) * static_cast<double>(u);
                SetText(scoreText, std::to_string(static_cast<long long>(shown)));
            },
            TweenOptions{.duration = duration, .ease = Ease::Linear});
    }
    co_await Wait(duration);
    start = target;
    SetText(scoreText, std::to_string(target));
}

Routine UITop::StartUpdateProgress(float target) {
    const UIImage* bar = ImageOf(progess);
    const float from = bar ? bar->fillAmount : 0.0f;
    if (board_util::DrawsEveryFrame()) {  // the fill in between is for someone watching
        Tweens::ValueTo(
            gameObject(), from, target,
            [this](float fill) {
                if (UIImage* image = ImageOf(progess)) image->fillAmount = fill;
            },
            TweenOptions{.duration = duration, .ease = Ease::Linear});
    }
    co_await Wait(duration);
    if (UIImage* fill = ImageOf(progess)) fill->fillAmount = target;
}

Routine UITop::Star2Gold(Ref<GameObject> progressStar) {
    co_await Wait(duration);
    if (UIImage* mark = ImageOf(progressStar)) {
        if (std::optional<Sprite> gold = TemplatePicture(Configure::ProgressGoldStar())) {
            mark->sprite = *gold;
        } else {
            // The mark keeps its grey picture but still pulses, so the star is not missed.
            Log("UITop: no template " + std::string(Configure::ProgressGoldStar()) + " for the gold star");
        }
    }
    SetUniformScale(progressStar, 1.0f);
    co_await Wait(0.05f);
    for (float scale : kStarPulse) {
        SetUniformScale(progressStar, scale);
        co_await Wait(0.05f);
    }
    SetUniformScale(progressStar, 1.0f);
}

}  // namespace crumble
