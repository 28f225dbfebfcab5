/*
 * Turns calls for named effects into one-shot clips on the audio output. Callers reach the manager
 * through Current(), and every effect method ends in PlaySingleSound, either directly or through
 * Throttled. The direct ones request their clip on each call; the throttled ones, for effects that
 * come in bursts, drop repeats while their own flag is up. The listener hears of a clip before the
 * output and the preference are looked at.
 */
#include "audio/audio_manager.h"

#include "platform/audio.h"
#include "platform/storage.h"
#include "platform/world.h"

namespace crumble {

thread_local AudioManager::PlayListener AudioManager::playListener_ = nullptr;

// Callers need no null check: the fallback sits on no game object, and both play paths return
// early on that, so its flags stay down and no timer starts.
AudioManager& AudioManager::Current() {
    if (instance) return *instance;
    static thread_local AudioManager silent;  // on no object: plays nothing
    return silent;
}

void AudioManager::PlaySingleSound(const std::string& clip) {
    if (!gameObject()) return;
    if (playListener_) playListener_(clip);
    // Without an output (a headless play) the switch need not even be read.
    if (Audio::HasOutput() && Prefs::GetInt("sound_on", 1) == 1) Audio::PlayOneShot(clip, 1.0f);
}

void AudioManager::OnApplicationPause(bool paused) {
    Audio::SetPaused(paused);
}

// The first call plays and later ones are dropped, not queued, until the timer lowers the flag.
// With delay 0.3, calls at 0, 0.1 and 0.25 s give one sound, and one at 0.35 s plays again;
// dropped calls do not extend the wait. A listener alone keeps the throttle running, so a play
// without sound reports the same clips as one with it.
void AudioManager::Throttled(bool& flag, const std::string& clip) {
    // With no sound device and no log there is nothing to throttle: a headless play pays no timer.
    if (flag || !gameObject() || (!playListener_ && !Audio::HasOutput())) return;
    flag = true;
    PlaySingleSound(clip);
    // The timer writes through this reference after the call has returned, so pass a member of
    // this object, not a local.
    Invoke([&flag] { flag = false; }, delay);
}

void AudioManager::SwapAudio() {
    PlaySingleSound(swap);
}
void AudioManager::SwapBackAudio() {
    PlaySingleSound(swapBack);
}
void AudioManager::CollectTargetAudio() {
    PlaySingleSound(collectTarget);
}
void AudioManager::GingerbreadExplodeAudio() {
    PlaySingleSound(gingerbreadExplode);
}
void AudioManager::GingerbreadAudio() {
    PlaySingleSound(gingerbread);
}
void AudioManager::CollectibleExplodeAudio() {
    PlaySingleSound(collectibleExplode);
}
void AudioManager::ButtonClickAudio() {
    PlaySingleSound(buttonClick);
}
void AudioManager::PopupTargetAudio() {
    PlaySingleSound(UIPopupTarget);
}
void AudioManager::PopupCompletedAudio() {
    PlaySingleSound(UIPopupCompleted);
}
void AudioManager::PopupWinAudio() {
    PlaySingleSound(UIPopupWin);
}
void AudioManager::PopupLoseAudio() {
    PlaySingleSound(UIPopupLose);
}
void AudioManager::PopupNoMatchesAudio() {
    PlaySingleSound(UIPopupNoMatches);
}
void AudioManager::PopupLevelSkippedAudio() {
    PlaySingleSound(UIPopupLevelSkipped);
}
void AudioManager::CoinPayAudio() {
    PlaySingleSound(coinPay);
}
void AudioManager::CoinAddAudio() {
    PlaySingleSound(coinAdd);
}
void AudioManager::SingleBoosterAudio() {
    PlaySingleSound(singleBooster);
}
void AudioManager::RowBoosterAudio() {
    PlaySingleSound(rowBooster);
}
void AudioManager::ColumnBoosterAudio() {
    PlaySingleSound(columnBooster);
}
void AudioManager::RainbowBoosterAudio() {
    PlaySingleSound(rainbowBooster);
}
void AudioManager::OvenBoosterAudio() {
    PlaySingleSound(ovenBooster);
}
void AudioManager::amazingAudio() {
    PlaySingleSound(amazing);
}
void AudioManager::exellentAudio() {
    PlaySingleSound(exellent);
}
void AudioManager::greatAudio() {
    PlaySingleSound(great);
}
void AudioManager::Star1Audio() {
    PlaySingleSound(star1);
}
void AudioManager::Star2Audio() {
    PlaySingleSound(star2);
}
void AudioManager::Star3Audio() {
    PlaySingleSound(star3);
}

// Each effect from here on pairs its clip with a flag of its own. Sharing one would let a drop
// silence a bomb.
void AudioManager::CookieCrushAudio() {
    Throttled(playingCookieCrush, cookieCrush);
}
void AudioManager::BombBreakerAudio() {
    Throttled(playingBomb, bomb);
}
void AudioManager::BombExplodeAudio() {
    Throttled(playingBombExplode, bombExplode);
}
void AudioManager::ColRowBreakerAudio() {
    Throttled(playingColRowBreaker, colRowBreaker);
}
void AudioManager::ColRowBreakerExplodeAudio() {
    Throttled(playingColRowBreakerExplode, colRowBreakerExplode);
}
void AudioManager::RainbowAudio() {
    Throttled(playingRainbow, rainbow);
}
void AudioManager::RainbowExplodeAudio() {
    Throttled(playingRainbowExplode, rainbowExplode);
}
void AudioManager::DropAudio() {
    Throttled(playingDrop, drop);
}
void AudioManager::WaffleExplodeAudio() {
    Throttled(playingWaffleExplode, waffleExplode);
}
void AudioManager::CageExplodeAudio() {
    Throttled(playingCageExplode, cageExplode);
}
void AudioManager::MarshmallowExplodeAudio() {
    Throttled(playingMarshmallowExplode, marshmallowExplode);
}
void AudioManager::ChocolateExplodeAudio() {
    Throttled(playingChocolateExplode, chocolateExplode);
}
void AudioManager::RockCandyExplodeAudio() {
    Throttled(playingRockCandyExplode, rockCandyExplode);
}

}  // namespace crumble
