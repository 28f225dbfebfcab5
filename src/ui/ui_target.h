// The target slots of the play screen: an icon per level target with the amount still to collect,
// replaced by a tick once the target is met. Display only: the board keeps the real counters and calls
// in when a collected piece lands on its slot.
#pragma once

#include <string>

#include "board/board_host.h"
#include "kinds/item_type.h"
#include "platform/routine.h"
#include "platform/single_instance.h"

namespace crumble {

class UITarget : public SingleInstance<UITarget, InstanceLife::Scene, TargetView> {
  public:
    // Widgets of slots 1 to 4, set up with the play scene. The icon's parent object is the whole slot.
    Ref<GameObject> target1;
    Ref<GameObject> target2;
    Ref<GameObject> target3;
    Ref<GameObject> target4;
    Ref<GameObject> target1Amount;  // text: the amount still to collect (the slot's only counter)
    Ref<GameObject> target2Amount;
    Ref<GameObject> target3Amount;
    Ref<GameObject> target4Amount;
    Ref<GameObject> target1Tick;
    Ref<GameObject> target2Tick;
    Ref<GameObject> target3Tick;
    Ref<GameObject> target4Tick;

    // Distance between the centres of neighbouring shown slots: the set-up centres the shown slots in
    // their row. 0 leaves the slots where the scene put them.
    float slotSpacing = 0.0f;

    // One collected piece landed on slot `target` (1 to 4; other numbers do nothing).
    void UpdateTargetAmount(int target) override;
    // The icon pulse of slot `target`.
    Routine wait(int target);

    // The icon template of a target and the scale it gets; an empty path keeps the configured picture,
    // a scale of 0 keeps the icon's scale.
    struct Icon {
        std::string path;
        float scale = 0.0f;
    };
    static Icon IconFor(TARGET_TYPE type, int color);

  protected:
    void Start() override;

  private:
    Ref<GameObject> IconOf(int target) const;
    Ref<GameObject> Amount(int target) const;
    Ref<GameObject> Tick(int target) const;
    void CentreShownSlots();
};

}  // namespace crumble
