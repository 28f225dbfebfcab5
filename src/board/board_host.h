// What the board asks of the game around it. The board sits below the screens, saved progress and
// services, so it declares here the little it needs from each and they implement it; the scene that
// hosts the board (src/scenes) wires the two together. Every part may be missing: a bare board in a
// test plays the rules with none of them.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

namespace crumble {

// The play screen's top bar: score, star progress and the moves counter.
class TopBarView : public Component {
  public:
    virtual void UpdateScoreAmount(int score) = 0;
    virtual void UpdateProgressBar(int score) = 0;
    virtual void DecreaseMoves(bool effect = false) = 0;
    // Where the moves counter is in the world: extra-move effects start there.
    virtual Vec3 MovesWorldPosition() const = 0;
};

// The target slots: the board reports that slot 1..4 changed.
class TargetView : public Component {
  public:
    virtual void UpdateTargetAmount(int target) = 0;
};

// Opens one popup of the play screen.
class PopupLauncher : public Component {
  public:
    // The opened popup's object, or null when it could not be opened.
    virtual GameObject* OpenPopup() = 0;
    // Whether OpenPopup would show a popup the player can see and dismiss.
    virtual bool CanOpen() const { return true; }
    // Set by the board for its own popups, whose opening and closing it logs itself as rules' moments
    // (so a play with no popup views logs them too); the view then logs neither.
    bool loggedByBoard = false;
};

// A part of a popup that begins when the popup opens, at that moment of the game, rather than at the
// start of whichever frame comes next: what it times (a sound, a button's arrival) then does not
// depend on how frames cut time, and a playback hears it when the window did.
class OpensWithPopup {
  public:
    virtual ~OpensWithPopup() = default;
    virtual void OnPopupOpened() = 0;
};

// A popup that is open and can be told to close.
class ClosablePopup : public Component {
  public:
    virtual void Close() = 0;
    // A popup of the board's own: its open and the close the board makes are the board's lines.
    bool loggedByBoard = false;
    bool closedByBoard = false;
    // Closed and on its way out: the back key passes it by.
    virtual bool Closing() const { return false; }
};

// What a popup does when the player dismisses it (the back key closes it like its close button).
class PopupCloseHandler : public Component {
  public:
    virtual void CloseButtonClick() = 0;
};

// The settings button: the back key on a bare play screen opens the settings.
class SettingsMenu : public Component {
  public:
    virtual void SettingsClick() = 0;
};

// The tutorial of a level: whether one runs, its step, and its hand pointer.
class TutorialGate : public Component {
  public:
    bool help = false;
    int step = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void HideOnSwapBack() = 0;
};

// The booster bar: told when a booster the player chose has been used.
class BoosterBar : public Component {
  public:
    virtual void BoosterComplete() = 0;
};

// Saved progress the board reads and writes: level results, the opened level, coins and the
// boosters bought for the start of a level.
class ProgressStore : public Component {
  public:
    virtual void SaveLevelStatistics(int level, int score, int star) = 0;
    virtual int GetOpendedLevel() const = 0;
    virtual void SaveOpendedLevel(int level) = 0;
    virtual int GetPlayerCoin() const = 0;
    virtual void SavePlayerCoin(int coin) = 0;
    virtual int GetBeginFiveMoves() const = 0;
    virtual void SaveBeginFiveMoves(int amount) = 0;
    virtual int GetBeginRainbow() const = 0;
    virtual void SaveBeginRainbow(int amount) = 0;
    virtual int GetBeginBombBreaker() const = 0;
    virtual void SaveBeginBombBreaker(int amount) = 0;
};

// Full-screen ads between plays.
class InterstitialAds : public Component {
  public:
    bool fullShow = false;  // one is due when the next level starts
    virtual void ShowAd() = 0;
};

// The long-lived parts of the host, beside the play-screen fields of the board itself.
struct BoardHost {
    Ref<TutorialGate> tutorial;
    Ref<BoosterBar> boosterBar;
    Ref<ProgressStore> progress;
    Ref<InterstitialAds> ads;
    Ref<SettingsMenu> settings;
};

}  // namespace crumble
