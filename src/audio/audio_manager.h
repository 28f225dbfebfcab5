// Sound effects of the game, with a throttle for the effects a cascade repeats.
#pragma once

#include <string>
#include <string_view>

#include "platform/single_instance.h"

namespace crumble {

// Plays the game's one-shot effects by clip name (assets/sounds/<clip>.wav). The music is
// BackgroundMusic's; the switches are in audio/sound_buttons.h.
class AudioManager : public SingleInstance<AudioManager, InstanceLife::Persistent> {
  public:
    // Told of every effect the game plays, after the throttle and whatever the "sound_on" switch
    // says, so a log of the effects depends on the game alone. One per thread; none costs nothing.
    using PlayListener = void (*)(std::string_view clip);
    static void SetPlayListener(PlayListener listener) { playListener_ = listener; }

    // Clip names, one per effect.
    std::string swap = "swap";
    std::string swapBack = "swapBack";
    std::string cookieCrush = "cookieCrush";
    std::string bomb = "bomb";
    std::string bombExplode = "bombExplode";
    std::string colRowBreaker = "colRowBreaker";
    std::string colRowBreakerExplode = "colRowBreakerExplode";
    std::string rainbow = "rainbow";
    std::string rainbowExplode = "rainbowExplode";
    std::string drop = "drop";
    std::string coinPay = "coinPay";
    std::string coinAdd = "coinAdd";
    std::string UIPopupLevelSkipped = "UIPopupLevelSkipped";
    std::string waffleExplode = "waffleExplode";
    std::string collectTarget = "collectTarget";
    std::string cageExplode = "cageExplode";
    std::string gingerbreadExplode = "gingerbreadExplode";
    std::string gingerbread = "gingerbread";
    std::string marshmallowExplode = "marshmallowExplode";
    std::string collectibleExplode = "collectibleExplode";
    std::string chocolateExplode = "chocolateExplode";
    std::string rockCandyExplode = "rockCandyExplode";
    std::string amazing = "amazing";
    std::string exellent = "exellent";
    std::string great = "great";
    std::string star1 = "star1";
    std::string star2 = "star2";
    std::string star3 = "star3";
    std::string buttonClick = "buttonClick";
    std::string UIPopupTarget = "UIPopupTarget";
    std::string UIPopupCompleted = "UIPopupCompleted";
    std::string UIPopupWin = "UIPopupWin";
    std::string UIPopupLose = "UIPopupLose";
    std::string UIPopupNoMatches = "UIPopupNoMatches";
    std::string singleBooster = "singleBooster";
    std::string rowBooster = "rowBooster";
    std::string columnBooster = "columnBooster";
    std::string rainbowBooster = "rainbowBooster";
    std::string ovenBooster = "ovenBooster";

    bool playingCookieCrush = false;
    bool playingBomb = false;
    bool playingBombExplode = false;
    bool playingColRowBreaker = false;
    bool playingColRowBreakerExplode = false;
    bool playingRainbow = false;
    bool playingRainbowExplode = false;
    bool playingDrop = false;
    bool playingWaffleExplode = false;
    bool playingCageExplode = false;
    bool playingMarshmallowExplode = false;
    bool playingChocolateExplode = false;
    bool playingRockCandyExplode = false;
    float delay = 0.3f;  // throttle window, seconds

    // Plays the clip once when the preference "sound_on" is 1.
    void PlaySingleSound(const std::string& clip);

    // The instance, or a silent stand-in when this world has none (a bare board in a test).
    static AudioManager& Current();

    void SwapAudio();
    void SwapBackAudio();
    void CollectTargetAudio();
    void GingerbreadExplodeAudio();
    void GingerbreadAudio();
    void CollectibleExplodeAudio();
    void ButtonClickAudio();
    void PopupTargetAudio();
    void PopupCompletedAudio();
    void PopupWinAudio();
    void PopupLoseAudio();
    void PopupNoMatchesAudio();
    void PopupLevelSkippedAudio();
    void CoinPayAudio();
    void CoinAddAudio();
    void SingleBoosterAudio();
    void RowBoosterAudio();
    void ColumnBoosterAudio();
    void RainbowBoosterAudio();
    void OvenBoosterAudio();
    void amazingAudio();
    void exellentAudio();
    void greatAudio();
    void Star1Audio();
    void Star2Audio();
    void Star3Audio();
    void CookieCrushAudio();
    void BombBreakerAudio();
    void BombExplodeAudio();
    void ColRowBreakerAudio();
    void ColRowBreakerExplodeAudio();
    void RainbowAudio();
    void RainbowExplodeAudio();
    void DropAudio();
    void WaffleExplodeAudio();
    void CageExplodeAudio();
    void MarshmallowExplodeAudio();
    void ChocolateExplodeAudio();
    void RockCandyExplodeAudio();

  protected:
    // Effects and music stop where they are while the application is away.
    void OnApplicationPause(bool paused) override;

  private:
    void Throttled(bool& flag, const std::string& clip);

    static thread_local PlayListener playListener_;
};

}  // namespace crumble
