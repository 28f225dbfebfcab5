#include "app/play_view.h"

#include <algorithm>

#include "board/board.h"
#include "level/level_loader.h"
#include "platform/input.h"
#include "platform/world.h"
#include "ui/hud_layout.h"

namespace crumble {

namespace {

constexpr float kBaseWidth = 720.0f;
constexpr float kBaseHeight = 1280.0f;

// Frame of the grid beyond its cells on each side (the border GenerateTileBorder draws).
constexpr float kFrame = 0.2f;

void Apply(Camera& cam, const PlayViewFit& fit) {
    cam.orthographicSize = fit.halfHeight;
    Vec3 at = cam.gameObject()->position();
    if (at.x != fit.centre.x || at.y != fit.centre.y) {
        at.x = fit.centre.x;
        at.y = fit.centre.y;
        cam.gameObject()->SetPosition(at);
    }
}

// Refits the camera when the screen changes and frames the grid once it exists.
class PlayView : public Component {
  public:
    int columns = 9;
    int rows = 9;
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
        Apply(*cam, FitPlayView(lastW_, lastH_, columns, rows));
    }

  private:
    int lastW_ = -1;
    int lastH_ = -1;
    bool framed_ = false;
};

// Half-height 8 on screens about as wide as the 720 x 1280 layout and 9 on narrower ones, opened up
// further only when the board would not fit across the view.
float BaseHalfHeight(int screenWidth, int screenHeight, float boardWidth) {
    const float baseRatio = kBaseWidth / kBaseHeight * static_cast<float>(screenHeight);
    const float percentScale = static_cast<float>(screenWidth) / std::max(baseRatio, 1.0f);
    float half = percentScale > 0.9f ? 8.0f : 9.0f;
    const float aspect = static_cast<float>(screenWidth) / static_cast<float>(std::max(screenHeight, 1));
    if (aspect > 0.0f && boardWidth > 2.0f * half * aspect) half = boardWidth / (2.0f * aspect);
    return half;
}

}  // namespace

PlayViewFit FitPlayView(int screenWidth, int screenHeight, int columns, int rows) {
    const float boardW = Board::NodeSize() * static_cast<float>(std::max(columns, 1)) + 2.0f * kFrame;
    const float boardH = Board::NodeSize() * static_cast<float>(std::max(rows, 1)) + 2.0f * kFrame;
    PlayViewFit fit;
    fit.halfHeight = BaseHalfHeight(screenWidth, screenHeight, boardW);
    if (screenWidth <= 0 || screenHeight <= 0) return fit;
    const float aspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    const HudCover cover = PlayHudCover(static_cast<float>(screenWidth), static_cast<float>(screenHeight));
    // The board stays centred on the screen where it already clears the HUD (the 9 x 9 levels look as
    // they always did); otherwise the view opens up just enough to hold it beside or below the HUD,
    // centred in what the HUD leaves free.
    const float h = fit.halfHeight;
    const bool clearsTop = 0.5f * boardH <= h - 2.0f * h * cover.top;
    const bool clearsLeft = -0.5f * boardW >= -h * aspect + 2.0f * h * aspect * cover.left;
    if (clearsTop && clearsLeft) return fit;
    fit.halfHeight =
        std::max({h, boardH / (2.0f * (1.0f - cover.top)), boardW / (2.0f * aspect * (1.0f - cover.left))});
    fit.centre = Vec2{-fit.halfHeight * aspect * cover.left, fit.halfHeight * cover.top};
    return fit;
}

float PlayViewCellPixels(int screenWidth, int screenHeight, int columns, int rows) {
    const PlayViewFit fit = FitPlayView(screenWidth, screenHeight, columns, rows);
    return Board::NodeSize() * static_cast<float>(screenHeight) / (2.0f * fit.halfHeight);
}

void AttachPlayView(Board& board) {
    Camera* cam = Camera::main();
    if (!cam) return;
    const LevelLoader* loader = LevelLoader::instance;
    auto* view = cam->gameObject()->AddComponent<PlayView>();
    view->columns = loader ? std::max(loader->column, 1) : 9;
    view->rows = loader ? std::max(loader->row, 1) : 9;
    view->board = Ref<Board>(&board);
    const AppState& app = board.world().app();
    Apply(*cam, FitPlayView(app.screenWidth, app.screenHeight, view->columns, view->rows));
}

}  // namespace crumble
