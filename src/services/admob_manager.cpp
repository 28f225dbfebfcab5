/*
 * Runs network A's rewarded video and its interstitial through the same cycle. Start initialises
 * the network and loads an ad, the inbox collects the notices, and Update works through them. A
 * successful show spends the loaded ad, and its Closed notice leads to the next load. A failed
 * load sets retryAt_, which Update checks before it empties the inbox. When the network is
 * unreachable in Start, active_ stays false and Update does nothing.
 */
#include "services/admob_manager.h"

#include "audio/audio_manager.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/world.h"
#include "services/service_settings.h"

namespace crumble {

// ---- AdmobManager ----

void AdmobManager::Awake() {
    if (!ClaimInstance()) return;
    const ServiceSettings& s = ServiceSettings::Current();
    // An id already set on the component wins over the one in the settings.
    if (appId.empty()) appId = s.appId;
    if (rewardId.empty()) rewardId = s.rewardId;
}

void AdmobManager::Start() {
    AdNetwork& net = AdNetworks::A();
    net.Initialize(appId);
    active_ = net.Reachable();
    if (active_) RequestRewardBasedVideo();
}

void AdmobManager::RequestRewardBasedVideo() {
    AdNetwork& net = AdNetworks::A();
    // Handle 0 means no ad yet. The old ad is released here because its handle is about to be
    // overwritten.
    if (rewardBasedVideo) net.Destroy(rewardBasedVideo);
    loaded = false;
    rewardBasedVideo = net.Load(AdKind::Rewarded, rewardId, inbox_.Listener([this] { Invoke([this] { Update(); }, 0.0f); }));
}

void AdmobManager::ShowRewardAdd() {
    AdNetwork& net = AdNetworks::A();
    if (!net.Reachable() || !loaded) return;
    // The flag is cleared only when the network accepts the show, so a refused video can be asked
    // for again.
    if (net.Show(rewardBasedVideo)) loaded = false;
}

void AdmobManager::Handle(const AdNotification& note) {
    switch (note.notice) {
        case AdNotice::Loaded:
            loaded = true;
            break;
        case AdNotice::Opened:
            reward = false;
            break;
        case AdNotice::Failed:
            Log("Rewarded video failed to load: " + note.message);
            reward = false;
            // With kRetrySeconds at 10, a failure at 42 s makes the first Update from 52 s on ask
            // again.
            retryAt_ = Time::unscaledTime() + kRetrySeconds;
            break;
        case AdNotice::Closed:
            reward = false;
            RequestRewardBasedVideo();
            break;
        case AdNotice::Rewarded: {
            reward = true;
            ProgressStore* store = progress.get();
            if (!store) store = World::Current().FindComponent<ProgressStore>();
            if (store) store->SavePlayerCoin(store->GetPlayerCoin() + kRewardCoins);
            else Log("Rewarded video: no saved progress to pay the coins into");
            ++rewardsGranted;
            break;
        }
    }
}

void AdmobManager::Update() {
    if (!active_) return;
    if (retryAt_ >= 0.0f && Time::unscaledTime() >= retryAt_) {
        // Reset before the request so that one failure leads to one retry; a negative value means
        // none is due.
        retryAt_ = -1.0f;
        RequestRewardBasedVideo();
    }
    for (const AdNotification& note : inbox_.Take()) {
        // The reward flag is checked after each note rather than after the loop, because a Closed
        // note later in the same batch would set it back to false.
        Handle(note);
        // Each reward gets its own sound, label refresh and close, also when two come in one frame.
        if (reward) {
            reward = false;
            AudioManager& audio = AudioManager::Current();
            audio.PlaySingleSound(audio.coinAdd);
            if (onRewarded) onRewarded();
        }
    }
}

// ---- AdmobManager1 ----

void AdmobManager1::Awake() {
    if (!ClaimInstance()) return;
    const ServiceSettings& s = ServiceSettings::Current();
    if (appId.empty()) appId = s.appId;
    if (fullId.empty()) fullId = s.fullId;
}

void AdmobManager1::Start() {
    AdNetwork& net = AdNetworks::A();
    net.Initialize(appId);
    active_ = net.Reachable();
    if (active_) RequestInterstitial();
}

void AdmobManager1::RequestInterstitial() {
    AdNetwork& net = AdNetworks::A();
    if (interstitial) net.Destroy(interstitial);
    loaded = false;
    interstitial = net.Load(AdKind::Interstitial, fullId, inbox_.Listener([this] { Invoke([this] { Update(); }, 0.0f); }));
}

void AdmobManager1::ShowAd() {
    showRequests += 1;
    AdNetwork& net = AdNetworks::A();
    if (!net.Reachable() || !loaded) return;
    if (!net.Show(interstitial)) return;
    loaded = false;
    // Cleared only after a successful show, so a request that could not be met stays pending.
    fullShow = false;
    ++shown;
}

void AdmobManager1::Update() {
    if (!active_) return;
    if (retryAt_ >= 0.0f && Time::unscaledTime() >= retryAt_) {
        retryAt_ = -1.0f;
        RequestInterstitial();
    }
    for (const AdNotification& note : inbox_.Take()) {
        switch (note.notice) {
            case AdNotice::Loaded:
                loaded = true;
                Log("Kivo+ HandleAdLoaded event received");
                break;
            case AdNotice::Failed:
                Log("Kivo+  " + note.message);
                // No retry is scheduled while the network is unreachable.
                if (AdNetworks::A().Reachable()) retryAt_ = Time::unscaledTime() + kRetrySeconds;
                break;
            case AdNotice::Closed:
                Log("HandleAdClosed event received");
                if (AdNetworks::A().Reachable()) RequestInterstitial();
                break;
            case AdNotice::Opened:
            case AdNotice::Rewarded:
                break;
        }
    }
}

}  // namespace crumble
