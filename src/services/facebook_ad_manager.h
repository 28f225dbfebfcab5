// Network B's interstitial, shown when the level map opens after the title screen.
#pragma once

#include <string>

#include "platform/routine.h"
#include "platform/single_instance.h"
#include "services/ad_network.h"

namespace crumble {

class FacebookAdManager : public SingleInstance<FacebookAdManager, InstanceLife::Persistent> {
  public:
    static constexpr float kCoverSeconds = 5.0f;  // the loading cover never stays longer

    float time = 0.0f;  // seconds since the last show request
    std::string interstitialId;
    int interstitialAd = 0;
    bool isLoaded = false;
    bool show = false;
    bool FullShow = false;  // show one when the map opens
    int shown = 0;

    static FacebookAdManager* Instance() { return instance; }

    // With the network reachable: shows the loading cover (child 0) and loads an interstitial, shown
    // as soon as it loads.
    void ShowInterstitial();
    void RequestInterstitiale();

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    Routine CoverDeadline();
    void BuildCover();  // child 0, made on the first show
    void HideCover();
    AdInbox inbox_;
    bool waiting_ = false;  // a show was asked for and has not ended yet
};

// The manager on an object of its own; its loading cover (child 0, a dimmed "Loading..." screen) is
// made when a show first asks for it.
FacebookAdManager* CreateFacebookAdManager(World& world);

}  // namespace crumble
