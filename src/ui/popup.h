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
    // Seconds the opening grows the popup in; its buttons wait for it, so a press never lands on a
    // button that is still moving (and a playback, which draws nothing, hits the same buttons).
    static constexpr float kOpenSeconds = 0.3f;
    // Of the 0.5 s a closed popup stays, the closing shrinks it this long.
    static constexpr float kCloseSeconds = 0.25f;

    void Open();
    // Removes the popup 0.5 s later; a second call while closing does nothing.
    void Close() override;
    bool closing() const { return closing_; }
    bool Closing() const override { return closing_; }
    // Open long enough for its buttons to take presses, and not closing.
    bool Ready() const;

  protected:
    // Fits the face to the window (sideways the reference layout is only 720 tall) at every update,
    // not only when drawn, so its buttons are where a playback of the window's game looks for them.
    void Update() override;

  private:
    Routine CloseAfterDelay();
    void ApplyScale();
    bool closing_ = false;
    double openedAt_ = 0.0;
    float fit_ = 1.0f;   // the face's scale that fits the window
    float grow_ = 1.0f;  // the opening and closing animation's share of it
    Vec2 seenView_{};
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
