/*
 * Plays the part of an ad network with ads built from the game's own sprites. Load files an ad
 * under a new handle and reports Loaded or Failed at once; Show turns a loaded full-screen ad into
 * a HouseAd on its own canvas. The HouseAd counts down, reports the reward if it has one, then
 * waits for its close button. It reaches back to the network through a weak pointer and its
 * handle, so either side may go away first. One full-screen ad can be up at a time.
 */
#include "services/demo_ads.h"

#include <algorithm>
#include <cmath>

#include "platform/ui.h"
#include "platform/world.h"
#include "services/service_widgets.h"

namespace crumble {

using namespace service_ui;

namespace {

constexpr Color kCream = Color::Hex(0xfff4e0);
constexpr Color kBrown = Color::Hex(0x5a2d12);
constexpr int kBannerOrder = 900;
// Above the banner's 900, so a full-screen ad covers the banner as well as the game.
constexpr int kFullScreenOrder = 1000;

// Builds the screen and hands its HouseAd back through `ad`; the caller still has to fill in the
// duration, the reward flag and the link to the network.
GameObject* BuildFullScreen(bool rewarded, HouseAd*& ad) {
    GameObject* root = OverlayCanvas(rewarded ? "HouseAd (rewarded)" : "HouseAd", kFullScreenOrder);
    GameObject* cover = MakeUIObject(root, "Cover", Centred(0, 0, 100, 100));
    cover->GetComponent<RectTransform>()->StretchToParent();
    auto* dim = cover->AddComponent<UIImage>();
    dim->sprite = Resources::LoadSprite("ui/background_map");
    dim->raycastTarget = true;  // swallows every touch meant for the screens below
    GameObject* panel = Picture(root, "Panel", Centred(0, 0, 620, 860), "ui/panel");
    panel->GetComponent<UIImage>()->preserveAspect = false;
    panel->AddComponent<FitInside>()->size = Vec2{640.0f, 900.0f};  // the close button and ribbon stick out
    GameObject* ribbon = Picture(panel, "Ribbon", Centred(0, 400, 540, 130), "ui/panel_ribbon");
    Label(ribbon, "Title", Centred(0, 8, 480, 60), "crumble", 48, Color::white);
    Label(panel, "Tagline", Centred(0, 250, 560, 60), "A new bakery on every level", 32, kBrown);
    static constexpr const char* kCookies[] = {"Prefabs/Cookies/red", "Prefabs/Cookies/yellow",
                                               "Prefabs/Cookies/green", "Prefabs/Cookies/blue",
                                               "Prefabs/Cookies/purple", "Prefabs/Cookies/orange"};
    for (int k = 0; k < 6; ++k) {
        // Two rows of three, 150 apart: k = 4 gives x = (1 - 1) * 150 = 0 and y = -40, the middle
        // of the lower row.
        const float x = (static_cast<float>(k % 3) - 1.0f) * 150.0f;
        const float y = k < 3 ? 110.0f : -40.0f;
        Picture(panel, "Cookie " + std::to_string(k + 1), Centred(x, y, 120, 120), kCookies[k]);
    }
    Label(panel, "Offer", Centred(0, -170, 560, 60),
          rewarded ? "Watch to the end for 100 coins" : "Play more levels today!", 30, kBrown);
    GameObject* countdown = Label(panel, "Countdown", Centred(0, -260, 560, 60), "", 34, kBrown);
    GameObject* close = MakeUIObject(panel, "Close", Centred(270, 390, 90, 90));
    // Must be assigned before the button is made, because the click handler below copies the
    // pointer.
    ad = root->AddComponent<HouseAd>();
    Button(close, "ui/close", [ad] { ad->Close(); });
    close->SetActive(false);
    ad->closeButton = Ref<GameObject>(close);
    ad->countdown = Ref<GameObject>(countdown);
    return root;
}

GameObject* BuildBanner() {
    // A standard-size banner (as the networks serve them), centred at the bottom of the screen.
    GameObject* root = OverlayCanvas("DemoBanner", kBannerOrder);
    UIRect strip;
    // Anchor and pivot are both the bottom centre, so the strip's lower edge sits 4 units above
    // the screen's.
    strip.anchorMin = strip.anchorMax = Vec2{0.5f, 0.0f};
    strip.pivot = Vec2{0.5f, 0.0f};
    strip.position = Vec2{0.0f, 4.0f};
    strip.size = Vec2{520.0f, 52.0f};
    GameObject* bar = MakeUIObject(root, "Banner", strip);
    auto* bg = bar->AddComponent<UIImage>();
    bg->sprite = Resources::LoadSprite("ui/button_orange");
    bg->raycastTarget = false;  // a playback has no banner: touches go where they would without it
    Picture(bar, "Icon", Centred(-228, 0, 40, 40), "Prefabs/Cookies/yellow");
    Label(bar, "Text", Centred(20, 2, 440, 44), "crumble: a new bakery on every level", 22, kCream);
    return root;
}

}  // namespace

int DemoAdNetwork::Load(AdKind kind, const std::string& unitId, AdListener listener) {
    // Handles start at 1, which leaves 0 free for callers to mean "no ad".
    const int handle = next_++;
    Ad& ad = ads_[handle];
    ad.kind = kind;
    ad.listener = std::move(listener);
    if (unitId.empty()) {
        // The failed ad keeps its entry with loaded still false: Show refuses it and Destroy can
        // remove it.
        Notify(handle, AdNotice::Failed, "no unit id");
        return handle;
    }
    ad.loaded = true;
    if (kind == AdKind::Banner && World::TryCurrent()) ad.view = Ref<GameObject>(BuildBanner());
    // The listener runs before Load returns, so it cannot count on the caller having stored the
    // handle yet.
    Notify(handle, AdNotice::Loaded);
    return handle;
}

bool DemoAdNetwork::Show(int handle) {
    auto it = ads_.find(handle);
    if (it == ads_.end() || !it->second.loaded || showing_ || !World::TryCurrent()) return false;
    Ad& ad = it->second;
    if (ad.kind != AdKind::Interstitial && ad.kind != AdKind::Rewarded) return false;
    ad.loaded = false;  // an ad shows once
    HouseAd* view = nullptr;
    ad.view = Ref<GameObject>(BuildFullScreen(ad.kind == AdKind::Rewarded, view));
    // These fields must be in place before the view's Start runs, since the countdown takes its
    // length from seconds.
    view->rewarded = ad.kind == AdKind::Rewarded;
    view->seconds = view->rewarded ? kRewardedSeconds : kInterstitialSeconds;
    // Yields a usable pointer only if a shared_ptr owns the network; otherwise the view could
    // report neither reward nor close.
    view->network_ = weak_from_this();
    view->handle_ = handle;
    // Set before the Opened notice, so a listener that calls Show again is refused.
    showing_ = Ref<HouseAd>(view);
    Notify(handle, AdNotice::Opened);
    return true;
}

void DemoAdNetwork::Destroy(int handle) {
    auto it = ads_.find(handle);
    if (it == ads_.end()) return;
    // Qualified because the member function of the same name hides the free one.
    if (it->second.view) crumble::Destroy(it->second.view.get());
    ads_.erase(it);
}

std::optional<NativeAdContent> DemoAdNetwork::NativeContent(int handle) const {
    auto it = ads_.find(handle);
    if (it == ads_.end() || it->second.kind != AdKind::Native || !it->second.loaded) return std::nullopt;
    NativeAdContent c;
    c.headline = "crumble";
    c.advertiser = "The crumble bakers";
    c.body = "Swap cookies, break the waffles, free the gingerbread.";
    c.callToAction = "Play";
    c.icon = "Prefabs/Cookies/red";
    c.image = "ui/background_map";
    c.adChoices = "ui/badge";
    return c;
}

HouseAd* DemoAdNetwork::showing() const {
    return showing_.get();
}

void DemoAdNetwork::Notify(int handle, AdNotice notice, std::string message) {
    auto it = ads_.find(handle);
    // Notices for a destroyed ad are dropped here, as its entry is gone.
    if (it == ads_.end() || !it->second.listener) return;
    it->second.listener(AdNotification{notice, std::move(message)});
}

void HouseAd::Start() {
    StartRoutine(Countdown());
}

Routine HouseAd::Countdown() {
    for (int left = static_cast<int>(std::ceil(seconds)); left > 0; --left) {
        if (countdown) {
            if (auto* text = countdown->GetComponent<UIText>()) text->text = "Close in " + std::to_string(left);
        }
        // The last wait may be shorter than a second: 2.5 seconds gives three rounds of 1, 1 and
        // 0.5.
        const float step = std::min(1.0f, seconds - elapsed);
        co_await Wait(step);
        elapsed += step;
    }
    if (countdown) {
        if (auto* text = countdown->GetComponent<UIText>()) text->text = "";
    }
    finished = true;
    if (closeButton) closeButton->SetActive(true);
    if (rewarded) {
        if (auto net = network_.lock()) net->Notify(handle_, AdNotice::Rewarded);
    }
}

void HouseAd::Close() {
    // Before the countdown ends a close is ignored, so Rewarded comes ahead of Closed; closed_
    // stops a second press from reporting twice.
    if (closed_ || !finished) return;
    closed_ = true;
    if (auto net = network_.lock()) {
        net->Notify(handle_, AdNotice::Closed);
        // Looked up afresh after the notice, since the listener may have removed the ad. Clearing
        // the view keeps a later Destroy of the handle away from this object.
        auto it = net->ads_.find(handle_);
        if (it != net->ads_.end()) it->second.view = {};
        net->showing_ = {};
    }
    crumble::Destroy(gameObject());
}

}  // namespace crumble
