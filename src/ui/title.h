// The title screen: the start button (through a loading overlay to the map), and the quit panel the
// back key brings up.
#pragma once

#include "platform/object.h"

namespace crumble {

class SplashScene : public Component {
  public:
    Ref<GameObject> loading;     // overlay holding the Loading2 that opens the map
    Ref<GameObject> exitMenu;    // "quit the game?" panel
    Ref<GameObject> splaceExit;  // the exit panel with more apps, when there is one
    // The map shows an interstitial of the second network when it opens.
    bool* fullShowOnMap = nullptr;

    void TouchStartClick();
    void QuitGame();
    // The back key: closes the more-apps panel, else shows the quit panel (once shown, nothing more).
    void BackKey();

  protected:
    void Update() override;
};

}  // namespace crumble
