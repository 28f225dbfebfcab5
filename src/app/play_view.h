// What the play screen adds around the board wherever screen pixels must land on the same cells: the
// camera fitted to the screen and the frame around the grid. The window and the playback of its games
// both use it, so a recorded drag at a pixel picks the same piece in both.
#pragma once

namespace crumble {

class Board;

// Fits the main camera to the screen now and whenever the screen size changes, and frames the grid
// once the board has built it. Call after BuildPlayScene.
void AttachPlayView(Board& board);

// The camera's half-height for a screen and a board width (world units, margin included).
float PlayViewHalfHeight(int screenWidth, int screenHeight, float boardWidth);

}  // namespace crumble
