// The popup framework: an opener creates a popup from its template under the scene object "Canvas";
// a popup removes itself 0.5 s after it is closed.
#pragma once

#include <string>

#include "board/board_host.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace crumble {

class Popup : public ClosablePopup {
  public:
    void Open();
    // Removes the popup 0.5 s later; a second call while closing does nothing.
    void Close() override;
    bool closing() const { return closing_; }

  private:
    Routine CloseAfterDelay();
    bool closing_ = false;
};

class PopupOpener : public PopupLauncher {
  public:
    // Template path; the instance is named after its last segment followed by "(Clone)".
    std::string popupPrefab;
    Ref<GameObject> m_canvas;

    void Awake() override;
    // The new popup object, or null without a template name.
    GameObject* OpenPopup() override;
    // Only a popup with a registered template has a face and a way to be closed.
    bool CanOpen() const override;

    // "Popups/WinPopup" -> "WinPopup(Clone)".
    static std::string InstanceName(const std::string& templatePath);
};

}  // namespace crumble
