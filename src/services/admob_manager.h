// Interstitial adverts of network A.
#pragma once

#include "board/board_host.h"
#include "platform/single_instance.h"

namespace crumble {

// placeholder: ad placements complete this (network, loading, reachability). ShowAd only counts the
// requests, so the board's calls can be checked.
class AdmobManager1 : public SingleInstance<AdmobManager1, InstanceLife::Persistent, InterstitialAds> {
  public:
    int showRequests = 0;

    static AdmobManager1* Instance() { return instance; }

    void ShowAd() override;
};

}  // namespace crumble
