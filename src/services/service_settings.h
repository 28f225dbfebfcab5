#pragma once

// Where the online services are and which ads run: read from services.json in the data folder, so a
// designer or a test points the game at a local server without a new build. Nothing configured means
// no feed and ads that never load.

#include <optional>
#include <string>
#include <string_view>

namespace crumble {

struct ServiceSettings {
    // The maker's web service, e.g. "http://127.0.0.1:8765" (no trailing path). Empty: feed off.
    std::string serviceUrl;
    // Ads provider: "none" (never reachable) or "demo" (local house ads, every notification).
    std::string ads = "none";
    // Network A.
    std::string appId = "crumble-app";
    std::string rewardId = "crumble-rewarded";
    std::string fullId = "crumble-interstitial";
    std::string bannerId = "crumble-banner";
    std::string nativeId = "crumble-native";
    // Network B.
    std::string interstitialId = "crumble-map-interstitial";
    std::string testDeviceId = "00000000-0000-4000-8000-000000000000";
    // The service's ids: the strip's and the exit panel's list, the game at the service.
    int tokenId = 1;
    int exitId = 2;
    int addId = 1008;
    // How long one request of the feed may take, connection included.
    double requestTimeoutSeconds = 10.0;

    // The file in the data folder; missing is fine (defaults), a damaged one is logged and ignored,
    // a member of the wrong type is logged and left at its default.
    static ServiceSettings Load();
    static ServiceSettings Parse(std::string_view text, std::string& error);
    // This thread's settings (defaults until Set).
    static const ServiceSettings& Current();
    static void Set(ServiceSettings settings);
    // Counts the Set calls on this thread: what was said once of some settings is said again of new ones.
    static int generation();
};

}  // namespace crumble
