// The in-play settings button and its popup.
#pragma once

#include "platform/object.h"

namespace crumble {

class Board;
class PopupOpener;

class UISettings : public Component {
  public:
    static thread_local UISettings* instance;

    Ref<Board> board;
    Ref<PopupOpener> settingsPopup;

    void Awake() override;
    void OnDestroy() override;
    // Opens the settings popup while the board waits for a swap.
    void SettingsClick();
};

class UISettingsPopup : public Component {
  public:
    // Back to play: the board waits for a swap again.
    void CloseButtonClick();
};

}  // namespace crumble
