// A play screen on the headless backend for the HUD tests: the level of a fixture, the whole play scene
// built as the game builds it, and the first frame run so that the HUD has set itself up.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "board/board.h"
#include "platform/headless/headless.h"
#include "support/scenario.h"
#include "ui/ui_target.h"
#include "ui/ui_top.h"

namespace crumble::test {

class HudScene {
  public:
    // `beforeSetUp` runs after the scene is built and before its first frame (to choose boosters or
    // change the loaded level's fields).
    explicit HudScene(const LevelFixture& fixture, const std::function<void()>& beforeSetUp = {},
                      int screenWidth = 720, int screenHeight = 1280);

    World& world() { return backend_.world(); }
    HeadlessBackend& backend() { return backend_; }
    Board& board() { return *board_; }
    UITop& top() { return *board_->UITop.As<UITop>(); }
    UITarget& targets() { return *board_->UITarget.As<UITarget>(); }

    // Every frame drawn from now on, as on a screen someone looks at: looks (count-ups, rings) are
    // made only then.
    void Watch() { backend_.renderer().DrawOnDemand(nullptr); }
    // Frames of 1/60 s.
    void Frames(int count);
    void Run(float seconds) { backend_.RunFixed(seconds); }

  private:
    // The scene's data folder, removed after the world (declared first, so it goes last): the world
    // may still write the player's preferences while it is torn down.
    struct DataDir {
        std::filesystem::path path;
        ~DataDir();
    } dataDir_;
    HeadlessBackend backend_{7};
    Board* board_ = nullptr;
};

// Text of a label widget ("<none>" when the widget or its text is missing).
std::string TextIn(const Ref<GameObject>& widget);
// Sprite name of an image widget ("<none>" when missing).
std::string PictureIn(const Ref<GameObject>& widget);
// Where a UI object's rectangle is centred on the screen (pixels, origin bottom-left).
Vec2 ScreenCentre(const GameObject* uiObject);

}  // namespace crumble::test
