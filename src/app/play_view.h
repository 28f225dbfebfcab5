// What the play screen adds around the board wherever screen pixels must land on the same cells: the
// camera fitted to the screen and the frame around the grid. The window and the playback of its games
// both use it, so a recorded drag at a pixel picks the same piece in both.
#pragma once

#include "platform/math.h"

namespace crumble {

class Board;

// Fits the main camera to the screen now and whenever the screen size changes, and frames the grid
// once the board has built it. Call after BuildPlayScene.
void AttachPlayView(Board& board);

// The camera for a screen and a board of columns x rows cells: its half-height (world units) and the
// world point it looks at. The whole board (its frame included) lies on the screen outside the HUD,
// at every board size the level reader accepts, upright and on its side.
struct PlayViewFit {
    float halfHeight = 8.0f;
    Vec2 centre{};
};
PlayViewFit FitPlayView(int screenWidth, int screenHeight, int columns, int rows);

// A cell's side in screen pixels under that camera.
float PlayViewCellPixels(int screenWidth, int screenHeight, int columns, int rows);

}  // namespace crumble
