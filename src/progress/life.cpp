/*
 * Gives lives back over time and sells a full refill; the lives, the countdown and the last exit
 * time are kept in Configure. While lives are short and no countdown runs, Tick has
 * CheckRecoveryTime credit the time since exitDateTime, and from then on CalculateTimer takes the
 * frame times. runTimer marks that credit as given, so the same stretch is not counted twice.
 * LifePopup changes the same values, through the bar when it finds one.
 */
#include "progress/life.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "audio/audio_manager.h"
#include "level/configure.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "platform/wall_clock.h"
#include "platform/world.h"
#include "progress/game_data.h"

namespace crumble {

namespace {

void Show(const Ref<UIText>& text, const std::string& value) {
    if (text) text->text = value;
}

std::string FullText(int max) {
    return "Life: " + std::to_string(max) + "/" + std::to_string(max);
}

}  // namespace

void Life::Awake() {
    Configure& c = Configure::Current();
    // First run: full lives, stored at once.
    if (!Prefs::HasKey(Configure::stringLife)) {
        c.life = c.maxLife;
        Show(lifeText, std::to_string(c.life));
        Show(timerText, std::to_string(c.life) + "/" + std::to_string(c.life));
        Prefs::SetInt(Configure::stringLife, c.life);
    }
    // A countdown in memory is this run's and newer than the stored one.
    if (c.timer == 0.0f || !c.lifeInfoLoaded) c.LoadLifeInfo();
    // Read after the load above, so that only a later change of the count makes Tick credit again.
    reloadsSeen_ = c.lifeReloads;
    // Needed before the first Tick: with 0 here CheckRecoveryTime would take any time away as
    // enough for all missing lives.
    oneLifeRecoveryTime =
        static_cast<float>(c.lifeRecoveryHour * 60 * 60 + c.lifeRecoveryMinute * 60 + c.lifeRecoverySecond);
}

void Life::Update() {
    Tick(Time::deltaTime());
}

void Life::Tick(float frameTime) {
    Configure& c = Configure::Current();
    // A resume reloaded the stored lives: credit the time away again from their exit time.
    if (reloadsSeen_ != c.lifeReloads) {
        reloadsSeen_ = c.lifeReloads;
        // Clearing the flag sends the next line back through CheckRecoveryTime.
        runTimer = false;
    }
    if (!runTimer && c.life < c.maxLife && CheckRecoveryTime()) runTimer = true;
    if (runTimer) CalculateTimer(frameTime);
    if (c.life < c.maxLife) {
        Show(timerText, TimerText(c.timer, c.lifeRecoveryHour >= 1));
    } else {
        // Also reached when the lines above have just given the last missing life; with the timer
        // at 0, the next life spent starts a full countdown.
        Show(lifeText, std::to_string(c.life));
        Show(timerText, std::to_string(c.life) + "/" + std::to_string(c.life));
        runTimer = false;
        c.timer = 0.0f;
    }
}

std::string Life::TimerText(float seconds, bool withHours) {
    const double t = seconds;
    const auto h = static_cast<long long>(std::floor(t / 3600));
    const auto m = static_cast<long long>(std::floor((t - h * 3600) / 60));
    const auto s = static_cast<long long>(std::floor(t - h * 3600 - m * 60));
    char buf[96];
    if (withHours)
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", h, m, s);
    else
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", m, s);
    return buf;
}

bool Life::CheckRecoveryTime() {
    Configure& c = Configure::Current();
    const WallClock::TimePoint now = WallClock::Now();
    std::optional<WallClock::TimePoint> exit = WallClock::Parse(c.exitDateTime);
    // A time that cannot be parsed becomes now, so nothing is credited for it.
    if (!exit) {
        c.exitDateTime = WallClock::Format(now);
        exit = now;
    }
    const double away = std::max(0.0, std::chrono::duration<double>(now - *exit).count());
    // At 300 seconds a life with 2 missing, 601 seconds away fill the lives and no countdown is
    // needed.
    if (away > static_cast<double>(oneLifeRecoveryTime) * (c.maxLife - c.life)) {
        c.life = c.maxLife;
        ShowLife();
        c.timer = 0.0f;
        return false;
    }
    CalculateTimer(static_cast<float>(away));
    return true;
}

void Life::CalculateTimer(float duration) {
    Configure& c = Configure::Current();
    const float d = duration;
    const float recovery = oneLifeRecoveryTime;
    float t = c.timer;
    if (d < 1.0f && t <= 0.0f) t = recovery;  // a new countdown starts
    if (t > d) {
        c.timer = t - d;
        ShowLife();
        return;
    }
    // A step under a second is taken as a frame: it gives one life and the next countdown starts
    // in full.
    if (d < 1.0f) {
        AddLife(1);
        t = recovery;
    } else if (d < recovery) {
        AddLife(1);
        // Time past the end of the old countdown counts toward the next: with recovery 300, 100
        // left and 250 away, 150 are past the end and 150 remain.
        t = recovery - (d - t);
    } else {
        const auto whole = static_cast<std::int64_t>(std::floor(d));
        const auto per = static_cast<std::int64_t>(std::floor(recovery));
        if (per <= 0) {
            // Lives that take less than a second: any whole second fills them.
            AddLife(c.maxLife);
            t = recovery;
        } else {
            // Capped before the cast to int, which a very long absence could otherwise exceed.
            AddLife(static_cast<int>(std::min<std::int64_t>(whole / per, c.maxLife)));
            t = t - static_cast<float>(whole % per);
        }
    }
    c.timer = t;
}

void Life::AddLife(int count) {
    Configure& c = Configure::Current();
    const std::int64_t sum = std::int64_t{c.life} + count;
    c.life = static_cast<std::int32_t>(std::min<std::int64_t>(sum, c.maxLife));
    ShowLife();
}

void Life::ReduceLife(int count) {
    (void)count;  // every caller spends one
    Configure& c = Configure::Current();
    c.life = std::max(c.life - 1, 0);
    ShowLife();
    // After a life is spent from full, the next Tick credits from this time; an older one could
    // give the life straight back.
    c.exitDateTime = WallClock::Format(WallClock::Now());
}

void Life::OnDestroy() {
    if (runTimer && Configure::instance)
        Configure::instance->exitDateTime = WallClock::Format(WallClock::Now());
}

void Life::ShowLife() {
    Show(lifeText, std::to_string(Configure::Current().life));
}

void LifePopup::SetUp() {
    const Configure& c = Configure::Current();
    if (c.life >= c.maxLife) {
        Show(lifeRemain, FullText(c.maxLife));
        if (recoveryButton) recoveryButton->SetActive(false);
        return;
    }
    Show(lifeRemain, "Life: " + std::to_string(c.life) + "/" + std::to_string(c.maxLife));
    // Kept for RecoveryButtonClick, which charges this amount: 2 of 5 lives at 100 coins each cost
    // 300.
    cost = (c.maxLife - c.life) * c.recoveryCostPerLife;
    Show(recoveryCost, std::to_string(cost));
}

void LifePopup::RecoveryButtonClick() {
    Configure& c = Configure::Current();
    GameData* data = GameData::instance;
    const int coins = data ? data->GetPlayerCoin() : 0;
    if (data && coins > cost) {
        data->SavePlayerCoin(coins - cost);
        AudioManager::Current().CoinPayAudio();
        // placeholder: the map's coin label refreshes here once the map exists.
        GameObject* bar = World::Find("LifeBar");
        if (Life* life = bar ? bar->GetComponent<Life>() : nullptr) {
            // AddLife caps the sum, so adding maxLife fills the lives, and the bar's next Tick
            // clears the timer. Without a bar both are set directly.
            life->AddLife(c.maxLife);
        } else {
            c.life = c.maxLife;
            c.timer = 0.0f;
        }
        Show(lifeRemain, FullText(c.maxLife));
        if (recoveryButton) recoveryButton->SetActive(false);
        return;
    }
    if (shopPopup) shopPopup->OpenPopup();
}

void LifePopup::ButtonClickAudio() {
    AudioManager::Current().ButtonClickAudio();
}

}  // namespace crumble
