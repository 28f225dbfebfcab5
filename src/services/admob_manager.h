// Interstitial adverts of network A.
#pragma once

#include "platform/object.h"

namespace crumble {

// placeholder: ad placements complete this (network, loading, reachability). ShowAd only counts the
// requests, so the board's calls can be checked.
class AdmobManager1 : public Component {
  public:
    bool fullShow = false;
    int showRequests = 0;

    static AdmobManager1* Instance() { return _instance; }

    void Awake() override;
    void OnDestroy() override;
    void ShowAd();

  private:
    static thread_local AdmobManager1* _instance;
};

}  // namespace crumble
