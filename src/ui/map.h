// The level map: a tall scroll of level buttons on a path, the marker over the current level, the
// coin and star labels, the life bar's place, the back key, and the automatic level popup.
#pragma once

#include <string>
#include <vector>

#include "board/board_host.h"
#include "level/configure.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/single_instance.h"
#include "platform/ui.h"

namespace crumble {

enum class MAP_LEVEL_STATUS { LOCKED = 0, CURRENT = 1, OPENED = 2 };

// What the map reads of the saved progress and asks of the lives; the scene that builds the map
// implements it over the saved game.
class MapProgress : public Component {
  public:
    virtual int GetOpendedLevel() const = 0;
    virtual int GetLevelStar(int level) const = 0;
    virtual int GetPlayerCoin() const = 0;
    // Stock of start booster slot 1..3 (five moves, rainbow, bomb).
    virtual int GetBeginStock(int slot) const = 0;
    // Spends one life on the life bar.
    virtual void ReduceLife() = 0;
};

class UILevel : public Component {
  public:
    int level = 0;
    MAP_LEVEL_STATUS status = MAP_LEVEL_STATUS::LOCKED;
    Ref<GameObject> background;  // UIImage showing the state
    Ref<GameObject> number;      // UIText
    Ref<GameObject> star1, star2, star3;
    std::string openedBackgroundSprite = "ui/map_level_open";
    std::string currentBackgroundSprite = "ui/map_level_locked";
    Ref<GameObject> lockedBackgroundSprite;  // shown over a locked level
    std::string starGoldSprite{Configure::StarGold()};
    std::string starGreySprite = "ui/star_empty";
    Ref<GameObject> button;  // carries the UIButton
    Ref<PopupLauncher> levelPopup;
    Ref<MapProgress> progress;

    // State, stars and the marker from the progress now (run at Start).
    void SetUp();
    void LevelClick();
    void ShowHelp(int level);

  protected:
    void Start() override { SetUp(); }

  private:
    void ApplyStars(int stars);
    Routine HelpRoutine();
};

class MapScene : public SingleInstance<MapScene, InstanceLife::Scene> {
  public:
    Ref<GameObject> loading;  // the loading overlay of the play screen; showing it starts the load
    Ref<PopupLauncher> levelPopup;
    Ref<GameObject> coinText, starText;
    Ref<GameObject> foundTarget;
    Ref<GameObject> levels;         // parent of the level buttons (child k is level k)
    Ref<GameObject> scrollContent;  // its anchored y is the scroll offset
    Ref<PopupLauncher> lifePopup, packagePopup;
    Ref<MapProgress> progress;
    float canvasHeight = 1280.0f;
    float contentHeight = 1280.0f;  // height of the scrolled content (UIScrollContent sets it)
    Ref<GameObject> message;        // a short note on the screen (a level that cannot be played)

    void SetUp();
    Vec3 TargetPosition() const;
    void FoundTargetButtonClick();
    // Scrolls to `target` (anchored position of the content) at the fixed step.
    Routine ScrollContent(Vec3 target);
    Routine OpenLevelPopup();
    void LifeButtonClick();
    void PackageButtonClick();
    void ButtonClickAudio();
    void UpdateCoinAmountLabel();
    void SetScroll(float y);
    float scroll() const;
    // Lowest allowed scroll (the content's top at the screen's top).
    float MinScroll() const;
    // The back key: closes the first open popup of the chain, or goes to the title.
    void BackKey();
    // The scroll routine running now stops (a finger took the map).
    void StopScrolling();
    // Shows `text` in `message` for two seconds.
    void ShowMessage(const std::string& text);

  protected:
    void Start() override;
    void Update() override;

  private:
    RoutineHandle scrolling_{};
    double messageUntil_ = 0.0;
};

// Sizes the scrolled content to the backgrounds stacked in it.
class UIScrollContent : public Component {
  public:
    std::vector<Ref<GameObject>> images;
    void SetUp();

  protected:
    void Start() override { SetUp(); }
};

// Drag the map with a finger or the mouse; it glides on after a flick and slows down.
class MapScroller : public Component, public PointerHandler {
  public:
    Ref<MapScene> map;
    float velocity = 0.0f;  // of the finger while it drags, canvas units per second

    bool WantsDrag() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;
    // The mouse wheel: `notches` up (positive) or down.
    void Wheel(float notches);
    bool gliding() const { return gliding_; }

  protected:
    void Update() override;

  private:
    float Scale() const;
    void Glide(double now);
    void StartGlide(double now, float speed);
    float GlideSpeed(double now) const;
    double lastTime_ = 0.0;
    float lastY_ = 0.0f;
    bool gliding_ = false;
    double glideStart_ = 0.0;
    float glideFrom_ = 0.0f;
    float glideSpeed_ = 0.0f;
};

// Where level `level` (1-based) sits in the scrolled content, in canvas units from its bottom centre.
Vec2 MapLevelPosition(int level);
// Height of the content that holds `levels` levels.
float MapContentHeight(int levels);

}  // namespace crumble
