/*
 * Makes the ad managers that are not there yet and joins the rewarded video to the shop through a
 * small adapter. The adapter looks the manager up at each call, so without one it reports no video
 * and showing does nothing. After a reward the coin label is refreshed first, then the shop is
 * closed if there is one.
 */
#include "scenes/ad_services.h"

#include "platform/world.h"
#include "progress/game_data.h"
#include "progress/shop_manager.h"
#include "services/admob_manager.h"
#include "services/facebook_ad_manager.h"

namespace crumble {

namespace {

// What the shop sees of the rewarded video (the shop sits beside the services, not above them).
class ShopRewardedVideo : public RewardedVideo {
  public:
    bool IsRewardedVideoLoaded() const override {
        AdmobManager* ads = AdmobManager::Instance();
        return ads && ads->IsRewardedVideoLoaded();
    }
    void ShowRewardAdd() override {
        if (AdmobManager* ads = AdmobManager::Instance()) ads->ShowRewardAdd();
    }
};

}  // namespace

void EnsureAdServices(World& world) {
    if (!AdmobManager1::Instance()) world.CreateObject("AdmobManager1")->AddComponent<AdmobManager1>();
    if (!FacebookAdManager::Instance()) CreateFacebookAdManager(world);
    if (!AdmobManager::Instance()) {
        GameObject* obj = world.CreateObject("AdmobManager");
        auto* ads = obj->AddComponent<AdmobManager>();
        obj->AddComponent<ShopRewardedVideo>();
        // Bound once, when the manager is made: the game data must exist by then, since later
        // calls skip this block while the manager lives.
        ads->progress = Ref<ProgressStore>(GameData::instance);
        ads->onRewarded = [] {
            ShopManager::UpdateCoinAmountLabel();
            if (ShopManager::instance) ShopManager::instance->RewardGranted();
        };
    }
}

}  // namespace crumble
