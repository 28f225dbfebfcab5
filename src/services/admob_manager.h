// Network A's rewarded video and interstitials.
#pragma once

#include <functional>
#include <string>

#include "board/board_host.h"
#include "platform/single_instance.h"
#include "services/ad_network.h"

namespace crumble {

// The rewarded video: 100 coins for a video watched to its end. The network's notifications are
// taken in Update, on the main thread, so the coins never race the save.
class AdmobManager : public SingleInstance<AdmobManager, InstanceLife::Persistent> {
  public:
    static constexpr float kRetrySeconds = 10.0f;
    static constexpr int kRewardCoins = 100;

    std::string appId;
    std::string rewardId;
    int rewardBasedVideo = 0;  // the network's handle of the video being loaded or shown
    bool reward = false;       // a reward was granted; the next frame reacts
    bool loaded = false;
    Ref<ProgressStore> progress;        // where the coins go (the first ProgressStore when empty)
    std::function<void()> onRewarded;   // the shop's label refresh and close (the scene sets it)
    int rewardsGranted = 0;

    static AdmobManager* Instance() { return instance; }

    bool IsRewardedVideoLoaded() const { return loaded; }
    // Shows the video when the network is reachable and one is loaded; otherwise nothing happens.
    void ShowRewardAdd();
    void RequestRewardBasedVideo();

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    void Handle(const AdNotification& note);
    AdInbox inbox_;
    bool active_ = false;  // the network was reachable at start: there is something to take
    float retryAt_ = -1.0f;  // a failed load is asked again then (not every frame)
};

// Interstitials between plays; `fullShow` asks for one when the next level starts.
class AdmobManager1 : public SingleInstance<AdmobManager1, InstanceLife::Persistent, InterstitialAds> {
  public:
    std::string appId;
    std::string fullId;
    int interstitial = 0;
    bool loaded = false;
    static constexpr float kRetrySeconds = 10.0f;
    int showRequests = 0;  // every ShowAd call, shown or not
    int shown = 0;

    static AdmobManager1* Instance() { return instance; }

    // Shows a loaded interstitial (and clears fullShow) when the network is reachable; otherwise
    // nothing, and the caller goes on as if it had been shown.
    void ShowAd() override;
    void RequestInterstitial();

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    AdInbox inbox_;
    bool active_ = false;
    float retryAt_ = -1.0f;
};

}  // namespace crumble
