// The ad managers over the two providers and a scripted network, on the play screen.
#include <gtest/gtest.h>

#include <thread>

#include "board/board.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "progress/booster.h"
#include "progress/game_data.h"
#include "progress/shop_manager.h"
#include "progress/ui_booster_popup.h"
#include "scenes/map_scene.h"
#include "scenes/play_scene.h"
#include "scenes/title_scene.h"
#include "services/admob_manager.h"
#include "services/ad_views.h"
#include "services/demo_ads.h"
#include "services/facebook_ad_manager.h"
#include "support/scenario.h"
#include "ui/title.h"

namespace crumble::test {
namespace {

// Length of one simulated frame. Frames(n) steps the world by it n times, while Run(seconds)
// leaves the stepping to the backend.
constexpr float kFrame = 1.0f / 60.0f;

// Five rows of five cells. No two neighbours in a row or a column share a letter, so no line
// stands ready when the level loads and the board comes to rest waiting for the player's swap,
// which the interstitial test checks.
const char* const kBoard =
    "b g o p r\n"
    "o p r y g\n"
    "r y b g o\n"
    "g m p r y\n"
    "p o y b g";

// A network the test drives: it records what is loaded and shown, and the test notifies.
class ScriptedNetwork : public AdNetwork {
  public:
    // One Load call as it came in. The listener is kept because calling it is how Notify speaks
    // for the network.
    struct Ad {
        AdKind kind;
        std::string unit;
        AdListener listener;
    };
    bool reachable = true;
    std::vector<Ad> loads;
    std::vector<int> shows;

    const char* name() const override { return "scripted"; }
    bool Reachable() const override { return reachable; }
    void Initialize(const std::string&) override {}
    void SetTestDevice(const std::string&) override {}
    // The handle is the list's size after the push, so the first ad gets 1 and the second 2, and 0
    // is never handed out. Loading reports nothing by itself: an ad counts as loaded only once the
    // test sends Loaded through Notify.
    int Load(AdKind kind, const std::string& unit, AdListener listener) override {
        loads.push_back({kind, unit, std::move(listener)});
        return static_cast<int>(loads.size());
    }
    bool Show(int handle) override {
        shows.push_back(handle);
        return true;
    }
    void Destroy(int) override {}
    std::optional<NativeAdContent> NativeContent(int) const override { return std::nullopt; }
    // Searches from the newest load backwards, so after a reload the notice goes to the latest
    // listener of that kind. The listener runs on the calling thread, which the threaded reward
    // test relies on. Without a load of that kind nothing happens.
    void Notify(AdKind kind, AdNotice notice) {
        for (auto it = loads.rbegin(); it != loads.rend(); ++it)
            if (it->kind == kind) return it->listener(AdNotification{notice, "scripted"});
    }
};

// A play screen with the given provider installed before it starts.
class Ads : public ::testing::Test {
  protected:
    void Open(std::shared_ptr<AdNetwork> network) {
        AdNetworks::Install(std::move(network));
        scenario.emplace(ScenarioOptions{.levelNumber = 25});
        ASSERT_TRUE(scenario->Load(LevelFixture{.items = kBoard}));
        Frames(2);
        Prefs::SetInt("sound_on", 1);
    }
    // The scenario goes first, so its ad managers are torn down while their provider is still
    // installed. Clearing the provider afterwards keeps it from reaching the next test.
    void TearDown() override {
        scenario.reset();
        AdNetworks::Install(nullptr);
    }
    void Frames(int n) {
        for (int k = 0; k < n; ++k) scenario->backend().Step(kFrame);
    }
    void Run(float seconds) { scenario->backend().RunFixed(seconds); }
    GameData& data() { return *GameData::instance; }
    // The player's way to the shop: a booster without stock, then a package the coins do not pay for.
    ShopManager* OpenShop() {
        // With no coins the package below cannot be paid for, and that is what brings the shop up.
        // As a side effect every caller starts from an empty purse.
        data().SavePlayerCoin(0);
        Booster::instance->BoosterClick(BOOSTER_TYPE::SINGLE_BREAKER);
        Frames(1);
        GameObject* purchase = World::Find("SingleBoosterPopup(Clone)");
        // A popup that did not open gives a null result instead of a crash, and the callers assert
        // on it.
        if (!purchase) return nullptr;
        purchase->GetComponent<UIBoosterPopup>()->BuyButtonClick(1);
        Frames(2);
        GameObject* shop = World::Find("ShopPopupPlay(Clone)");
        return shop ? shop->GetComponent<ShopManager>() : nullptr;
    }
    // Counts over the whole list of one-shots the backend has kept, not since the last call, so a
    // test with several rounds has to compare with the count it took before.
    int CoinSounds() {
        int n = 0;
        for (const std::string& clip : scenario->backend().audio().OneShots()) n += clip == "coinAdd";
        return n;
    }

    std::optional<Scenario> scenario;
};

// Two rounds of the whole path from the shop's watch button to the payout and back to a closed
// shop. OpenShop empties the purse each time, so each round goes from 0 to 100 coins, while
// rewardsGranted runs on across both and ends at 2.
TEST_F(Ads, AWatchedDemoVideoPaysOneHundredCoinsOncePerReward) {
    auto demo = std::make_shared<DemoAdNetwork>();
    Open(demo);
    AdmobManager* ads = AdmobManager::Instance();
    ASSERT_TRUE(ads && ads->IsRewardedVideoLoaded());
    for (int watch = 1; watch <= 2; ++watch) {
        SCOPED_TRACE(watch);
        ShopManager* shop = OpenShop();
        ASSERT_NE(shop, nullptr);
        Frames(1);
        EXPECT_TRUE(shop->watch->GetComponent<UIButton>()->interactable);
        const int coins = data().GetPlayerCoin();
        const int sounds = CoinSounds();
        ASSERT_TRUE(shop->WatchVideoForCoinButtonClick());
        ASSERT_NE(demo->showing(), nullptr) << "the house ad is up";
        EXPECT_FALSE(ads->IsRewardedVideoLoaded()) << "a video shows once";
        // Closing during the countdown must have no effect. The same call further down, after the
        // reward, does take the ad away.
        demo->showing()->Close();
        // Stops half a second short of the countdown's end, and the Run(1.0f) below ends half a
        // second past it. The payment therefore has to fall between the two coin checks, neither
        // early nor missing.
        Run(DemoAdNetwork::kRewardedSeconds - 0.5f);
        ASSERT_NE(demo->showing(), nullptr) << "no closing before the countdown ends";
        EXPECT_EQ(data().GetPlayerCoin(), coins);
        Run(1.0f);
        EXPECT_EQ(data().GetPlayerCoin(), coins + 100);
        EXPECT_EQ(CoinSounds(), sounds + 1);
        Run(1.0f);
        EXPECT_EQ(World::Find("ShopPopupPlay(Clone)"), nullptr) << "the reward closed the shop";
        EXPECT_EQ(data().GetPlayerCoin(), coins + 100) << "paid once however long the ad stays";
        demo->showing()->Close();
        Frames(2);
        EXPECT_EQ(demo->showing(), nullptr);
        EXPECT_TRUE(ads->IsRewardedVideoLoaded()) << "the next video is asked for on close";
        EXPECT_EQ(data().GetPlayerCoin(), coins + 100);
        // The purchase popup under the shop goes too, so the next round starts from the bar.
        if (GameObject* p = World::Find("SingleBoosterPopup(Clone)")) p->GetComponent<UIBoosterPopup>()->CloseButtonClick();
        Run(1.0f);
    }
    EXPECT_EQ(ads->rewardsGranted, 2);
}

// With no provider installed, both ways to a video are tried: the shop's button, which returns
// false and puts kNoVideo in the status text, and the manager called directly.
TEST_F(Ads, WithNoNetworkNothingLoadsAndTheShopSaysSo) {
    Open(nullptr);
    AdmobManager* ads = AdmobManager::Instance();
    ASSERT_NE(ads, nullptr);
    EXPECT_FALSE(ads->IsRewardedVideoLoaded());
    ShopManager* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(shop->WatchVideoForCoinButtonClick());
    EXPECT_EQ(shop->status->GetComponent<UIText>()->text, ShopManager::kNoVideo);
    // Goes round the shop's own check. The seconds that follow give a wrongly started ad time to
    // pay, so the unchanged purse means more than it would right after the call.
    ads->ShowRewardAdd();
    Run(6.0f);
    EXPECT_EQ(data().GetPlayerCoin(), 0);
    EXPECT_EQ(World::Find("HouseAd (rewarded)"), nullptr);
}

// The listener is called from a second thread, as a real ad library may do. The manager must hold
// the notices back until its next frame on the main thread, because the coins belong to the game's
// objects there.
TEST_F(Ads, ARewardFromAnotherThreadTouchesTheCoinsOnlyInTheNextFrame) {
    auto net = std::make_shared<ScriptedNetwork>();
    Open(net);
    net->Notify(AdKind::Rewarded, AdNotice::Loaded);
    Frames(1);
    const int coins = data().GetPlayerCoin();
    std::thread callback([&] {
        net->Notify(AdKind::Rewarded, AdNotice::Opened);
        net->Notify(AdKind::Rewarded, AdNotice::Rewarded);
        net->Notify(AdKind::Rewarded, AdNotice::Rewarded);  // a network that says it twice pays twice
    });
    // Joining first means all three notices have been delivered before the coins are read, and no
    // frame has run in between. Unchanged coins thus show that the payment was put off, not that
    // the thread was slow.
    callback.join();
    EXPECT_EQ(data().GetPlayerCoin(), coins) << "nothing is paid off the main thread";
    Frames(1);
    EXPECT_EQ(data().GetPlayerCoin(), coins + 200);
    EXPECT_EQ(CoinSounds(), 2);
}

// Does not use Open: the manager must exist, with its flag set and an ad loaded, before the board
// starts, and Open would load the level straight away. One round runs without a provider and one
// with the demo provider.
TEST_F(Ads, TheInterstitialDueAtTheStartShowsOnlyWhenOneIsLoaded) {
    for (const bool demo : {false, true}) {
        SCOPED_TRACE(demo);
        AdNetworks::Install(demo ? std::make_shared<DemoAdNetwork>() : nullptr);
        scenario.emplace(ScenarioOptions{.levelNumber = 25});
        // The level popup's play button sets the flag before the board starts.
        auto* interstitial = scenario->backend().world().CreateObject("AdmobManager1")->AddComponent<AdmobManager1>();
        interstitial->fullShow = true;
        // A loaded ad needs a frame of the manager before the board's start.
        scenario->backend().Step(kFrame);
        scenario->backend().Step(kFrame);
        ASSERT_TRUE(scenario->Load(LevelFixture{.items = kBoard}));
        // The request is counted even when there is no ad to show, so this is 1 in both rounds and
        // only shown tells them apart.
        EXPECT_EQ(interstitial->showRequests, 1);
        EXPECT_EQ(interstitial->shown, demo ? 1 : 0);
        EXPECT_FALSE(interstitial->fullShow) << "the board's start clears it in any case";
        EXPECT_EQ(World::Find("HouseAd") != nullptr, demo);
        EXPECT_EQ(scenario->board().state, GAME_STATE::WAITING_USER_SWAP) << "the level starts either way";
        // Ends this round's world before the next round installs another provider.
        scenario.reset();
    }
}

// Follows the FullShow flag from the title's button to the map. Only the case with both a provider
// and a click on start shows an ad; lacking either one leaves shown at 0. There is no fixture
// here, so the test installs and clears the provider itself.
TEST(TitleAds, TheStartButtonAsksForTheMapsInterstitialWhichShowsOnlyOverAReachableNetwork) {
    struct Case {
        bool demo, start;
        int shown;
    };
    for (const Case c : {Case{false, true, 0}, Case{true, true, 1}, Case{true, false, 0}}) {
        SCOPED_TRACE(std::string(c.demo ? "demo" : "offline") + (c.start ? ", start" : ", no start"));
        AdNetworks::Install(c.demo ? std::make_shared<DemoAdNetwork>() : nullptr);
        {
            // Lives in a block of its own so that the world and its managers are gone before the
            // provider is cleared below.
            HeadlessBackend backend;
            World& world = backend.world();
            EnsureGameServices(world);
            BuildTitleScene(world);
            backend.Step(kFrame);
            FacebookAdManager* ads = FacebookAdManager::Instance();
            ASSERT_NE(ads, nullptr);
            if (c.start) World::Find("SplashScene")->GetComponent<SplashScene>()->TouchStartClick();
            EXPECT_EQ(ads->FullShow, c.start);
            // The map is built in the same world as the title, so it meets the same manager and
            // the flag that the click left on it.
            BuildMapScene(world);
            EXPECT_FALSE(ads->FullShow) << "the map clears it in any case";
            // Building the map only makes the request. The ad needs frames to load and come up, so
            // shown is read after half a second.
            backend.RunFixed(0.5f);
            EXPECT_EQ(ads->shown, c.shown);
            EXPECT_EQ(World::Find("HouseAd") != nullptr, c.shown == 1);
        }
        AdNetworks::Install(nullptr);
    }
}

// The scripted network stays silent until notified, so the cover's timer can be watched apart from
// the ad. The cover and the request end separately: the cover leaves on time while the request
// still waits for its ad.
TEST_F(Ads, TheMapInterstitialsCoverGoesAfterFiveSecondsAndTheAdShowsWhenItLoads) {
    auto net = std::make_shared<ScriptedNetwork>();
    Open(net);
    FacebookAdManager* map = FacebookAdManager::Instance();
    ASSERT_NE(map, nullptr);
    map->ShowInterstitial();
    ASSERT_EQ(map->gameObject()->childCount(), 1);
    GameObject* cover = map->gameObject()->GetChild(0);
    // 4.9 seconds and then 0.3 more make 5.2, so the two checks stand on either side of the
    // five-second limit.
    Run(4.9f);
    EXPECT_TRUE(cover->activeSelf());
    Run(0.3f);
    EXPECT_FALSE(cover->activeSelf());
    EXPECT_TRUE(net->shows.empty());
    net->Notify(AdKind::Interstitial, AdNotice::Loaded);
    Frames(1);
    EXPECT_EQ(map->shown, 1) << "a late ad still shows";

    // A failure hides the cover at once; nothing shows.
    map->ShowInterstitial();
    // The second request brings back the same cover object, which was only switched off and not
    // destroyed.
    EXPECT_TRUE(cover->activeSelf());
    net->Notify(AdKind::Interstitial, AdNotice::Failed);
    Frames(1);
    EXPECT_FALSE(cover->activeSelf());
    // Still 1 from the late ad above: the failed request adds nothing.
    EXPECT_EQ(map->shown, 1);
}

TEST_F(Ads, TheBannerAndTheNativePanelFillFromTheDemoProvider) {
    Open(std::make_shared<DemoAdNetwork>());
    GameObject* canvas = World::Find("Canvas");
    GameObject* holder = scenario->backend().world().CreateObject("Ads", canvas);
    auto* banner = holder->AddComponent<AdMobBanner>();
    NativeAdsMethod* native = BuildNativeAdPanel(canvas);
    Frames(2);
    EXPECT_TRUE(banner->loaded);
    EXPECT_NE(World::Find("DemoBanner"), nullptr);
    ASSERT_TRUE(native->nativeObject->activeSelf());
    EXPECT_EQ(native->headlines->GetComponent<UIText>()->text, "crumble");
    EXPECT_EQ(native->text->GetComponent<UIText>()->text, "Play");
    // The click leaves the button's text in clickedWith, which ties the press to the content the
    // provider supplied.
    native->callToAction->GetComponent<UIButton>()->Click();
    EXPECT_EQ(native->clickedWith, "Play");
    holder->SetActive(false);
    Frames(1);
    EXPECT_EQ(World::Find("DemoBanner"), nullptr) << "a disabled banner is destroyed";
}

// The sizes go from wide to tall on one running scenario, so the ad's layout must follow the
// current screen and not the one it started with.
TEST_F(Ads, AHouseAdKeepsItsCloseButtonOnAWideScreen) {
    auto demo = std::make_shared<DemoAdNetwork>();
    Open(demo);
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}, std::pair{480, 854}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        scenario->backend().SetScreenSize(w, h);
        Frames(1);
        ASSERT_TRUE(AdmobManager::Instance()->IsRewardedVideoLoaded());
        AdmobManager::Instance()->ShowRewardAdd();
        ASSERT_NE(demo->showing(), nullptr);
        // The close button is looked at just after the countdown, when the ad may be closed and
        // the button has to be active.
        Run(DemoAdNetwork::kRewardedSeconds + 0.1f);
        scenario->backend().world().lastDrawList();  // a drawn frame: the fit runs before it
        GameObject* close = demo->showing()->closeButton.get();
        ASSERT_TRUE(close && close->activeInHierarchy());
        // All four corners are checked against the screen, so a button that is only partly visible
        // fails too.
        for (const Vec3& corner : close->GetComponent<RectTransform>()->GetWorldCorners()) {
            EXPECT_GE(corner.x, 0.0f);
            EXPECT_LE(corner.x, static_cast<float>(w));
            EXPECT_GE(corner.y, 0.0f);
            EXPECT_LE(corner.y, static_cast<float>(h));
        }
        // Closing asks for the next video, and the two frames let it load. The next size begins by
        // asserting that one is ready.
        demo->showing()->Close();
        Frames(2);
    }
}

}  // namespace
}  // namespace crumble::test
