/*
 * Puts a banner and a native ad on screen through network A. Both components fill empty ids from
 * the service settings in Awake, start their load from Start, and learn the outcome in Update,
 * which empties an inbox the network posts to. The banner only notes that it loaded, while a
 * loaded native ad has its texts and pictures copied into a panel that stays hidden until then.
 * That panel is built here too, with its views wired to the component.
 */
#include "services/ad_views.h"

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "services/service_settings.h"
#include "services/service_widgets.h"

namespace crumble {

using namespace service_ui;

// ---- AdMobBanner ----

void AdMobBanner::Awake() {
    const ServiceSettings& s = ServiceSettings::Current();
    // An id set before Awake wins; the settings only fill an empty one.
    if (appId.empty()) appId = s.appId;
    if (bannerid.empty()) bannerid = s.bannerId;
}

void AdMobBanner::Start() {
    AdNetwork& net = AdNetworks::A();
    net.Initialize(appId);
    DestroyBanner();
    if (net.Reachable()) RequestBanner();
}

void AdMobBanner::RequestBanner() {
    loaded = false;
    // A notice posted on this thread also schedules Update with no delay. Whichever Update runs
    // first empties the inbox, so the other finds nothing to handle twice.
    bannerView = AdNetworks::A().Load(AdKind::Banner, bannerid, inbox_.Listener([this] { Invoke([this] { Update(); }, 0.0f); }));
}

void AdMobBanner::Update() {
    if (!bannerView) return;
    for (const AdNotification& note : inbox_.Take()) {
        if (note.notice == AdNotice::Loaded) loaded = true;
        if (note.notice == AdNotice::Failed) Log("Banner failed to load: " + note.message);
    }
}

void AdMobBanner::DestroyBanner() {
    if (bannerView) AdNetworks::A().Destroy(bannerView);
    // 0 stands for no ad, so a second call skips Destroy and Update leaves the inbox alone.
    bannerView = 0;
    loaded = false;
}

void AdMobBanner::OnDisable() {
    DestroyBanner();
}

// ---- NativeAdsMethod ----

void NativeAdsMethod::Awake() {
    const ServiceSettings& s = ServiceSettings::Current();
    if (AppId.empty()) AppId = s.appId;
    if (adId.empty()) adId = s.nativeId;
}

void NativeAdsMethod::Start() {
    AdNetworks::A().Initialize(AppId);
    // Must be set before the call below, since OnEnable returns early until it is.
    started_ = true;
    OnEnable();
}

void NativeAdsMethod::OnEnable() {
    // The first enable comes before Start, which loads then.
    if (!started_ || !AdNetworks::A().Reachable()) return;
    // Every later enable asks for a new ad, so the old handle is released first and its listener
    // goes quiet.
    if (nativeAd) AdNetworks::A().Destroy(nativeAd);
    nativeAd = AdNetworks::A().Load(AdKind::Native, adId, inbox_.Listener([this] { Invoke([this] { Update(); }, 0.0f); }));
}

void NativeAdsMethod::OnDisable() {
    // Only the panel is hidden; the handle is kept until the next enable replaces it.
    if (nativeObject) nativeObject->SetActive(false);
}

void NativeAdsMethod::Update() {
    if (!nativeAd) return;
    for (const AdNotification& note : inbox_.Take()) {
        if (note.notice == AdNotice::Loaded) {
            Log("Unified Native Ad Loaded");
            unifiedNativeAdLoaded = true;
        } else if (note.notice == AdNotice::Failed) {
            Log("Native ad failed to load: " + note.message);
        }
    }
    if (!unifiedNativeAdLoaded) return;
    // Cleared before filling, so one load fills the panel once, even if two Loaded notices came in
    // the same batch.
    unifiedNativeAdLoaded = false;
    Fill();
}

// Shows the panel first, then fills it part by part; the first part that fails hides it again and
// ends the fill. With an empty icon name, for instance, "Icon" is logged and the headline and
// later texts keep their former values.
void NativeAdsMethod::Fill() {
    if (bg) {
        if (auto* image = bg->GetComponent<UIImage>()) image->color = Color::white;
    }
    if (nativeObject) nativeObject->SetActive(true);
    const std::optional<NativeAdContent> ad = AdNetworks::A().NativeContent(nativeAd);
    auto fail = [&](const char* what) {
        Log(std::string(what) + " Unsuccessfull");
        if (nativeObject) nativeObject->SetActive(false);
    };
    if (!ad) return fail("Native ad");
    auto picture = [&](const Ref<GameObject>& view, const std::string& sprite, const char* what) {
        auto* image = view ? view->GetComponent<UIImage>() : nullptr;
        // A picture needs both its view and a sprite name, whereas a text below may be empty and
        // fails only without its label.
        if (!image || sprite.empty()) return fail(what), false;
        image->sprite = Resources::LoadSprite(sprite);
        return true;
    };
    auto words = [&](const Ref<GameObject>& view, const std::string& value, const char* what) {
        auto* label = view ? view->GetComponent<UIText>() : nullptr;
        if (!label) return fail(what), false;
        label->text = value;
        return true;
    };
    if (!picture(appIcon, ad->icon, "Icon")) return;
    if (!picture(adChoice, ad->adChoices, "AdChoices")) return;
    if (!words(headlines, ad->headline, "Headline")) return;
    if (!words(advertiserText, ad->advertiser, "Advertiser")) return;
    if (!words(bodyText, ad->body, "Body")) return;
    if (!words(text, ad->callToAction, "CallToAction")) return;
    auto* button = callToAction ? callToAction->GetComponent<UIButton>() : nullptr;
    if (!button) return fail("CallToAction");
    // Without this, each refill would add one more listener to the same button. The new one copies
    // the call to action, because `ad` ends with this function.
    button->onClick.clear();
    button->AddListener([this, cta = ad->callToAction] { clickedWith = cta; });
    // Nothing follows, so the result is not needed: a missing image has already hidden the panel.
    picture(bigImage, ad->image, "Image");
}

NativeAdsMethod* BuildNativeAdPanel(GameObject* parent) {
    constexpr Color kBrown = Color::Hex(0x5a2d12);
    GameObject* holder = MakeUIObject(parent, "NativeAd", Centred(0, 0, 600, 420));
    auto* native = holder->AddComponent<NativeAdsMethod>();
    GameObject* panel = Picture(holder, "Panel", Centred(0, 0, 600, 420), "ui/panel");
    panel->GetComponent<UIImage>()->preserveAspect = false;
    // The component sits on the holder and switches only this child, so hiding the panel does not
    // disable the code that waits for the ad.
    native->nativeObject = Ref<GameObject>(panel);
    native->bg = Ref<GameObject>(panel);
    native->appIcon = Ref<GameObject>(Picture(panel, "AppIcon", Centred(-220, 140, 100, 100), "ui/badge"));
    native->adChoice = Ref<GameObject>(Picture(panel, "AdChoice", Centred(270, 180, 36, 36), "ui/badge"));
    native->headlines = Ref<GameObject>(Label(panel, "Headline", Centred(40, 160, 380, 50), "", 34, kBrown));
    native->advertiserText =
        Ref<GameObject>(Label(panel, "Advertiser", Centred(40, 115, 380, 36), "", 22, kBrown));
    native->bigImage = Ref<GameObject>(Picture(panel, "BigImage", Centred(0, 10, 540, 150), "ui/badge"));
    native->bigImage->GetComponent<UIImage>()->preserveAspect = false;
    native->bodyText = Ref<GameObject>(Label(panel, "Body", Centred(0, -95, 540, 50), "", 22, kBrown));
    GameObject* cta = MakeUIObject(panel, "CallToAction", Centred(0, -160, 260, 80));
    Button(cta, "ui/button_orange", [] {});
    native->callToAction = Ref<GameObject>(cta);
    native->text = Ref<GameObject>(Label(cta, "Text", Centred(0, 4, 240, 60), "", 34, Color::white));
    panel->SetActive(false);
    return native;
}

}  // namespace crumble
