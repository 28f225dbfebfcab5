// The player's finger and back key at one moment, as the board takes them (Board::TakeInput): the
// window's frame gives its input this way, and a headless player gives each of its events at its own
// moment, so both go through the one piece of code that decides what a touch does.
#pragma once

#include "platform/math.h"

namespace crumble {

struct BoardInput {
    Vec3 screen{};         // where the finger is, in screen pixels (origin bottom-left, y up)
    bool press = false;    // it went down at this moment
    bool release = false;  // it came up at this moment
    bool back = false;     // the back key went down

    // What the current world's input holds now (a frame's input).
    static BoardInput Current();
};

}  // namespace crumble
