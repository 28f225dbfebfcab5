/*
 * Puts a fixture's level on a play screen without going through the map. The constructor points
 * storage at a scratch folder, parses the fixture into the shared LevelLoader, adjusts the shared
 * Configure, builds the scene and runs one frame; the free functions then read what the widgets
 * show. The folder is named after the process, so two scenes alive together would share it and the
 * first one destroyed would delete it.
 */
#include "hud_scene.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include "level/configure.h"
#include "level/level_loader.h"
#include "level/level_parser.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "scenes/play_scene.h"
#include "ui/hud_widgets.h"

namespace crumble::test {

HudScene::HudScene(const LevelFixture& fixture, const std::function<void()>& beforeSetUp, int screenWidth,
                   int screenHeight) {
    dataDir_.path =
        std::filesystem::temp_directory_path() / ("crumble-hud-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataDir_.path);
    Storage::SetDataDir(dataDir_.path.string());
    backend_.SetScreenSize(screenWidth, screenHeight);
    World& w = backend_.world();
    EnsureGameServices(w);
    LevelParseResult parsed = ParseLevel(LevelJson(fixture), "hud test level");
    // ADD_FAILURE does not stop the calling test, and board_ stays null here, so board(), top()
    // and targets() must not be used afterwards.
    if (!parsed.ok()) {
        ADD_FAILURE() << "fixture level does not load: " << parsed.error;
        return;
    }
    LevelLoader* loader = LevelLoader::instance;
    // Copies only the LevelData part of the loader; names and level number are set separately,
    // after it.
    static_cast<LevelData&>(*loader) = parsed.level;
    loader->names = parsed.names;
    loader->level = 7;
    Configure* config = Configure::instance;
    config->beginFiveMoves = config->beginRainbow = config->beginBombBreaker = false;
    config->plusMoves = 5;
    config->showHint = false;
    board_ = BuildPlayScene(w);
    if (beforeSetUp) beforeSetUp();
    Frames(1);
}

HudScene::DataDir::~DataDir() {
    if (path.empty()) return;
    Storage::SetDataDir({});
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void HudScene::Frames(int count) {
    for (int k = 0; k < count; ++k) backend_.Step(1.0f / 60.0f);
}

std::string TextIn(const Ref<GameObject>& widget) {
    const UIText* label = TextOf(widget);
    return label ? label->text : "<none>";
}

std::string PictureIn(const Ref<GameObject>& widget) {
    const UIImage* image = ImageOf(widget);
    return image ? image->sprite.name : "<none>";
}

Vec2 ScreenCentre(const GameObject* uiObject) {
    // Corners 0 and 2 are diagonal: (100, 200) and (180, 240) give (140, 220).
    const auto corners = uiObject->GetComponent<RectTransform>()->GetWorldCorners();
    return ((corners[0] + corners[2]) * 0.5f).xy();
}

}  // namespace crumble::test
