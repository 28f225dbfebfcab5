#pragma once

// A local ad provider for trying the ad flows without any ad network: house ads drawn in the game's
// own art. A full-screen ad counts down a few seconds before its close button shows (a rewarded one
// grants its reward when the countdown ends), a banner strip sits at the bottom of the screen, and a
// native ad carries texts and pictures for the native panel. Every notification is delivered.

#include <map>
#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/routine.h"
#include "services/ad_network.h"

namespace crumble {

class HouseAd;

class DemoAdNetwork : public AdNetwork, public std::enable_shared_from_this<DemoAdNetwork> {
  public:
    // How long a full-screen ad runs before it can be closed.
    static constexpr float kInterstitialSeconds = 3.0f;
    static constexpr float kRewardedSeconds = 5.0f;

    const char* name() const override { return "demo"; }
    bool Reachable() const override { return true; }
    void Initialize(const std::string& appId) override { appId_ = appId; }
    void SetTestDevice(const std::string& id) override { testDevice_ = id; }
    // An empty unit id fails to load, as a network does for an unknown unit.
    int Load(AdKind kind, const std::string& unitId, AdListener listener) override;
    bool Show(int handle) override;
    void Destroy(int handle) override;
    std::optional<NativeAdContent> NativeContent(int handle) const override;

    // The full-screen ad on the screen, if any (tests press its close button).
    HouseAd* showing() const;

  private:
    struct Ad {
        AdKind kind = AdKind::Interstitial;
        AdListener listener;
        bool loaded = false;
        Ref<GameObject> view;  // a banner or a full-screen ad on the screen
    };
    void Notify(int handle, AdNotice notice, std::string message = {});

    std::string appId_;
    std::string testDevice_;
    int next_ = 1;
    std::map<int, Ad> ads_;
    Ref<HouseAd> showing_;
    friend class HouseAd;
};

// The full-screen house ad: a countdown, then its close button.
class HouseAd : public Component {
  public:
    float seconds = DemoAdNetwork::kInterstitialSeconds;
    bool rewarded = false;
    Ref<GameObject> closeButton;
    Ref<GameObject> countdown;
    float elapsed = 0.0f;
    bool finished = false;  // the countdown ended (and a reward, if any, was granted)

    void Close();

  protected:
    // The countdown runs on waits, so a window that sleeps between inputs still wakes for it.
    void Start() override;

  private:
    Routine Countdown();
    friend class DemoAdNetwork;
    std::weak_ptr<DemoAdNetwork> network_;
    int handle_ = 0;
    bool closed_ = false;
};

}  // namespace crumble
