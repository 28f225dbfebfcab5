// Network A's banner at the bottom of the screen and the native ad panel.
#pragma once

#include <string>

#include "platform/object.h"
#include "services/ad_network.h"

namespace crumble {

class AdMobBanner : public Component {
  public:
    int bannerView = 0;
    std::string appId;
    std::string bannerid;
    bool loaded = false;

    // Creates and loads the banner without the checks of Start.
    void RequestBanner();

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

  private:
    void DestroyBanner();
    AdInbox inbox_;
};

class NativeAdsMethod : public Component {
  public:
    std::string AppId;
    std::string adId;
    Ref<GameObject> nativeObject;  // the panel, hidden until an ad fills it
    Ref<GameObject> bg;
    int nativeAd = 0;
    bool unifiedNativeAdLoaded = false;
    Ref<GameObject> appIcon, headlines, advertiserText, bodyText, bigImage, callToAction, text, adChoice;
    std::string clickedWith;  // the call to action last pressed (the ad's own click)

  protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void Fill();
    AdInbox inbox_;
    bool started_ = false;
};

// The native panel (hidden) with its NativeAdsMethod on `parent`, about 600 x 420 design pixels.
NativeAdsMethod* BuildNativeAdPanel(GameObject* parent);

}  // namespace crumble
