// The in-play settings button and its popup.
#pragma once

#include "board/board_host.h"
#include "platform/single_instance.h"

namespace crumble {

class Board;
class PopupOpener;

class UISettings : public SingleInstance<UISettings, InstanceLife::Scene, SettingsMenu> {
  public:
    Ref<Board> board;
    Ref<PopupOpener> settingsPopup;

    // Opens the settings popup while the board waits for a swap.
    void SettingsClick() override;
};

// Its sound and music switches are the objects "SoundButton" and "MusicButton"; each shows its
// picture "On" or "Off" and takes the component that plays and keeps the setting.
class UISettingsPopup : public PopupCloseHandler {
  public:
    // Back to play: the board waits for a swap again.
    void CloseButtonClick() override;
    // Leave for the map, or start the level again; until a map exists, both start the level again.
    void GoToMap();
    void Replay();
    void ButtonClickAudio();
};

}  // namespace crumble
