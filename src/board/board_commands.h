// What the screens around the board may ask of it. A screen never writes the board's fields: it
// sends one of these, the board checks it against its own state, takes it or refuses it, and says
// which in the event log (`command`). A command counts at the moment it is given, as a touch does.
#pragma once

#include <cstdint>
#include <string_view>

#include "kinds/board_types.h"

namespace crumble {

// A popup the player opened over the board (the board's own popups are timed by the board).
enum class PlayerPopup : std::uint8_t { None, Settings, BoosterPurchase, Shop };

enum class BoardCommandKind : std::uint8_t {
    OpenSettings,         // the settings button or the back key: only on an idle board
    OpenBoosterPurchase,  // a bar booster with no stock opens its purchase popup: only on an idle board
    OpenShop,             // the shop popup of the play screen: only on an idle board
    ClosePopup,           // the popup the player opened is closed: play goes on
    ArmBooster,           // a bar booster waits for a touch on the board (`booster` names it)
    CancelBooster,        // the armed booster is put back
    KeepPlaying,          // after a loss: `moves` more moves and play goes on
    SkipLevel,            // after a loss: the level is recorded as it stands and the next one opens
    StartHints,           // the tutorial ended: the hint timer starts
};

struct BoardCommand {
    BoardCommandKind kind = BoardCommandKind::OpenSettings;
    BOOSTER_TYPE booster = BOOSTER_TYPE::NONE;  // ArmBooster
    std::int32_t moves = 0;                     // KeepPlaying
};

// The name of a command in the event log and in messages.
std::string_view CommandName(BoardCommandKind kind);

}  // namespace crumble
