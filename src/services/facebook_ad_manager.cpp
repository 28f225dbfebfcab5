/*
 * Shows network B's interstitial behind a loading cover. ShowInterstitial raises the cover, starts
 * its deadline and requests an ad; Update takes the notices, and once the ad has loaded it drops
 * the cover and shows the ad. The deadline removes only the cover and leaves the request running.
 * Nothing is loaded until a show is asked for.
 */
#include "services/facebook_ad_manager.h"

#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "services/service_settings.h"
#include "services/service_widgets.h"

namespace crumble {

void FacebookAdManager::Awake() {
    if (!ClaimInstance()) return;
    if (interstitialId.empty()) interstitialId = ServiceSettings::Current().interstitialId;
}

void FacebookAdManager::Start() {
    AdNetworks::B().SetTestDevice(ServiceSettings::Current().testDeviceId);
}

void FacebookAdManager::ShowInterstitial() {
    if (!AdNetworks::B().Reachable()) return;
    time = 0.0f;
    waiting_ = true;
    // The cover is taken to be child 0, so nothing else may be parented to this object before it.
    if (gameObject()->children().empty()) BuildCover();
    // Stops the deadline of an earlier request, which would otherwise hide the new cover too soon.
    StopAllRoutines();
    StartRoutine(CoverDeadline());
    if (auto children = gameObject()->children(); !children.empty()) children.front()->SetActive(true);
    RequestInterstitiale();
}

void FacebookAdManager::RequestInterstitiale() {
    AdNetwork& net = AdNetworks::B();
    if (interstitialAd) net.Destroy(interstitialAd);
    isLoaded = false;
    interstitialAd = net.Load(AdKind::Interstitial, interstitialId, inbox_.Listener([this] { Invoke([this] { Update(); }, 0.0f); }));
}

void FacebookAdManager::BuildCover() {
    using namespace service_ui;
    GameObject* coverCanvas = gameObject()->world().CreateObject("LoadingCover", gameObject());
    // Between the demo network's banner at 900 and its full-screen ad at 1000.
    coverCanvas->AddComponent<Canvas>()->sortingOrder = 950;
    GameObject* dim = MakeUIObject(coverCanvas, "Dim", Centred(0, 0, 100, 100));
    dim->GetComponent<RectTransform>()->StretchToParent();
    auto* image = dim->AddComponent<UIImage>();
    image->sprite = Resources::LoadSprite("ui/background_map");
    image->color = Color::Hex(0x000000, 0.6f);
    image->raycastTarget = true;
    Label(coverCanvas, "Loading", Centred(0, 0, 500, 80), "Loading...", 44, Color::white);
}

void FacebookAdManager::HideCover() {
    if (auto children = gameObject()->children(); !children.empty()) children.front()->SetActive(false);
}

void FacebookAdManager::Update() {
    // waiting_ ends when the ad is shown, but the handle stays non-zero until Closed, so that
    // notice is still taken.
    if (!waiting_ && interstitialAd == 0) return;
    for (const AdNotification& note : inbox_.Take()) {
        switch (note.notice) {
            case AdNotice::Loaded:
                Log("Kivo+ Interstitial ad loaded.");
                isLoaded = true;
                break;
            case AdNotice::Failed:
                Log("Kivo+ Interstitial ad failed to load with error: " + note.message);
                HideCover();
                waiting_ = false;
                break;
            case AdNotice::Closed:
                Log("Kivo+ Interstitial ad did close.");
                AdNetworks::B().Destroy(interstitialAd);
                interstitialAd = 0;
                break;
            case AdNotice::Opened:
            case AdNotice::Rewarded:
                break;
        }
    }
    time += Time::unscaledDeltaTime();
    if (isLoaded) {
        HideCover();
        Log("Show Ads");
        // Cleared before Show, so a loaded ad gets one attempt; a refused one is not counted in
        // shown.
        isLoaded = false;
        waiting_ = false;
        if (AdNetworks::B().Show(interstitialAd)) ++shown;
    }
}

Routine FacebookAdManager::CoverDeadline() {
    co_await Wait(kCoverSeconds);
    // waiting_ stays set, because Update must go on listening for the load.
    HideCover();  // the ad may still show when it loads
}

FacebookAdManager* CreateFacebookAdManager(World& world) {
    return world.CreateObject("FacebookAdManager")->AddComponent<FacebookAdManager>();
}

}  // namespace crumble
