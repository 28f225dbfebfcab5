#include "app/play_view.h"

#include <algorithm>

#include "board/board.h"
#include "level/level_loader.h"
#include "platform/input.h"
#include "platform/world.h"

namespace crumble {

namespace {

constexpr float kBaseWidth = 720.0f;
constexpr float kBaseHeight = 1280.0f;

// Refits the camera when the screen changes and frames the grid once it exists.
class PlayView : public Component {
  public:
    float boardWidth = 0.0f;
    Ref<Board> board;

  protected:
    void LateUpdate() override {
        if (!framed_ && board && !board->nodes.empty()) {
            framed_ = true;
            board->GenerateTileBorder();
        }
        auto* cam = gameObject()->GetComponent<Camera>();
        const AppState& app = world().app();
        if (!cam || (app.screenWidth == lastW_ && app.screenHeight == lastH_)) return;
        lastW_ = app.screenWidth;
        lastH_ = app.screenHeight;
        cam->orthographicSize = PlayViewHalfHeight(lastW_, lastH_, boardWidth);
    }

  private:
    int lastW_ = -1;
    int lastH_ = -1;
    bool framed_ = false;
};

}  // namespace

// Half-height 8 on screens about as wide as the 720 x 1280 layout and 9 on narrower ones, opened up
// further only when the board would not fit across the view.
float PlayViewHalfHeight(int screenWidth, int screenHeight, float boardWidth) {
    const float baseRatio = kBaseWidth / kBaseHeight * static_cast<float>(screenHeight);
    const float percentScale = static_cast<float>(screenWidth) / std::max(baseRatio, 1.0f);
    float half = percentScale > 0.9f ? 8.0f : 9.0f;
    const float aspect = static_cast<float>(screenWidth) / static_cast<float>(std::max(screenHeight, 1));
    if (aspect > 0.0f && boardWidth > 2.0f * half * aspect) half = boardWidth / (2.0f * aspect);
    return half;
}

void AttachPlayView(Board& board) {
    Camera* cam = Camera::main();
    if (!cam) return;
    const LevelLoader* loader = LevelLoader::instance;
    const int columns = loader ? std::max(loader->column, 1) : 9;
    const float boardWidth = Board::NodeSize() * static_cast<float>(columns) + 0.4f;
    auto* view = cam->gameObject()->AddComponent<PlayView>();
    view->boardWidth = boardWidth;
    view->board = Ref<Board>(&board);
    const AppState& app = board.world().app();
    cam->orthographicSize = PlayViewHalfHeight(app.screenWidth, app.screenHeight, boardWidth);
}

}  // namespace crumble
