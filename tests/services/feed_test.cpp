/*
 * Checks the promotion strip, the exit slots and the one-time registration against a test server
 * whose replies each test scripts. The handler is set with Serve before the game starts; a test
 * that never calls it runs with no service configured. ServeList answers both panels' list
 * requests from one document, and ShowTitle then builds the panels and runs frames until lists and
 * icons are done. The strip takes up to three apps from the front of the list and the exit slots
 * count on from the fourth. Results are read from the tiles, the log, the opened links and the
 * server's record of calls.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/application.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "services/promotion_feed.h"
#include "services/service_fixture.h"
#include "scenes/play_scene.h"
#include "scenes/title_scene.h"

namespace crumble::test {
namespace {

// The service's list document with `n` apps; icons and links as given (%d is the app's number).
// "{base}" stands for the server's URL, filled in when the list is served.
std::string AppList(int n, const std::string& icon = "{base}/icon/%d.png", const std::string& link = "https://apps.test/%d") {
    // Replaces the first %d only. A text without one comes back unchanged, so a test may give
    // every app the same icon or link.
    auto fill = [](std::string s, int k) {
        if (auto at = s.find("%d"); at != std::string::npos) s.replace(at, 2, std::to_string(k));
        return s;
    };
    // Made an array explicitly, so that a list of no apps is still written as [] and not as null.
    nlohmann::json data = nlohmann::json::array();
    for (int k = 0; k < n; ++k) {
        // The records carry a member the game has no use for, so each test built on this list also
        // shows that extra members do no harm.
        data.push_back({{"app_id", std::to_string(k)},
                        {"application_name", "App " + std::to_string(k)},
                        {"application_link", fill(link, k)},
                        {"icon_link", fill(icon, k)},
                        {"status", "1"},
                        {"unknown_member", 42}});
    }
    return nlohmann::json{{"data", data}}.dump();
}

// The two panel pointers belong to the world that StartGame makes. They are good until StopGame,
// and ShowTitle sets them anew for each game.
class Feed : public ServiceTest {
  protected:
    // The service: /tamberloft/... lists give `list`; /icon/* gives `icon`.
    void ServeList(std::string list, HttpReply icon = HttpReply{.contentType = "image/png", .body = kPng}) {
        // The list and the icon are captured by value because requests arrive long after ServeList
        // has returned.
        Serve([this, list = std::move(list), icon](const HttpCall& call) {
            if (call.path.rfind("/icon/", 0) == 0) return icon;
            if (call.path.rfind("/tamberloft/service/app_link/quillbright_splash/", 0) != 0)
                return HttpReply{.status = 404};
            // Works on a copy for each call: the captured list cannot be changed inside the
            // handler, and both panels ask for it.
            std::string body = list;
            // The search starts again from the front after each replacement until no mark is left,
            // since every record may hold one.
            for (auto at = body.find("{base}"); at != std::string::npos; at = body.find("{base}"))
                body.replace(at, 6, server->url());
            return HttpReply{.body = body};
        });
    }
    // A title screen with the strip and the exit slots, run until their requests are done.
    void ShowTitle() {
        HeadlessBackend& b = StartGame();
        GameObject* canvas = b.world().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        strip = BuildPromotionStrip(canvas);
        exit = BuildExitSlots(canvas);
        // listDone tells only that a list has been dealt with. The icons are requests of their
        // own, and Settle waits for those.
        ASSERT_TRUE(Pump([&] { return strip->listDone && exit->listDone; }));
        ASSERT_TRUE(Settle());
    }
    std::vector<GameObject*> Tiles() const { return strip->content->children(); }
    // The slots are children named by their number, "1" to "31".
    GameObject* Slot(int s) const { return exit->content->Find(std::to_string(s)); }

    AppInfo* strip = nullptr;
    SplaceExit* exit = nullptr;
};

// From 5 on, counts go in groups of five that fill three slots: one large slot with a single
// count, then two small ones with two each. So 5 takes slot 1, 6 and 7 slot 2, 8 and 9 slot 3, and
// 10 opens the next group at slot 4. The cases cover both ends: counts below 5 have no slot, 55
// takes the last one, 31, and 56 has none.
TEST(ExitSlots, CountsMapToSlots) {
    struct Case {
        int count;
        int slot;  // 0: none
        bool large;
    };
    const Case cases[] = {{1, 0, false},  {4, 0, false},  {5, 1, true},   {6, 2, false},  {7, 2, false},
                          {8, 3, false},  {9, 3, false},  {10, 4, true},  {11, 5, false}, {14, 6, false},
                          {17, 8, false}, {54, 30, false}, {55, 31, true}, {56, 0, false}, {0, 0, false}};
    for (const Case& c : cases) {
        const std::optional<ExitSlot> got = SlotForCount(c.count);
        ASSERT_EQ(got.has_value(), c.slot != 0) << c.count;
        if (got) {
            EXPECT_EQ(got->slot, c.slot) << c.count;
            EXPECT_EQ(got->large, c.large) << c.count;
        }
    }
}

// Both apps fit in the strip, so nothing is left for the exit panel: its count is 0 and all 31
// slots stay hidden.
TEST_F(Feed, TwoAppsFillTheStripAndLeaveTheExitPanelEmpty) {
    ServeList(AppList(2));
    ShowTitle();
    ASSERT_EQ(Tiles().size(), 2u);
    EXPECT_EQ(Tiles()[1]->children()[0]->GetComponent<UIText>()->text, "App 1");
    EXPECT_EQ(Tiles()[0]->GetComponent<UIRawImage>()->texture, "promo/strip/1/0") << "the icon replaced the placeholder";
    EXPECT_EQ(exit->count, 0);
    for (int s = 1; s <= 31; ++s) EXPECT_FALSE(Slot(s)->activeSelf()) << s;

    Tiles()[1]->GetComponent<UIButton>()->Click();
    // The headless application records the links it is asked to open, so a click can be checked
    // here without a browser.
    EXPECT_EQ(backend->world().app().openedUrls, std::vector<std::string>{"https://apps.test/1"});
}

// Three of the twenty apps go to the strip and 17 to the exit panel. Of those 17, four get no slot
// and the other 13 fill slots 1 to 8 as 1+2+2+1+2+2+1+2.
TEST_F(Feed, TwentyAppsGoToTheStripAndEightSlots) {
    ServeList(AppList(20));
    ShowTitle();
    ASSERT_EQ(Tiles().size(), 3u);
    EXPECT_EQ(Tiles()[2]->children()[0]->GetComponent<UIText>()->text, "App 2");
    EXPECT_EQ(exit->count, 17);
    // Counts 5..17: slot 1 and 4 and 7 large (one tile), the small ones two tiles each (8 has 16, 17).
    const int tiles[] = {1, 2, 2, 1, 2, 2, 1, 2};
    for (int s = 1; s <= 8; ++s) {
        ASSERT_TRUE(Slot(s)->activeSelf()) << s;
        EXPECT_EQ(Slot(s)->childCount(), tiles[s - 1]) << s;
    }
    for (int s = 9; s <= 31; ++s) EXPECT_FALSE(Slot(s)->activeSelf()) << s;
    EXPECT_EQ(exit->unplaced->childCount(), 4) << "counts 1 to 4 get tiles that no slot takes";
    // The tile's name tells the two layouts apart: Banner in a large slot, Banner1 in a small one.
    EXPECT_EQ(Slot(1)->children()[0]->name(), "Banner");
    EXPECT_EQ(Slot(2)->children()[0]->name(), "Banner1");
    // Record 3 + count - 1: slot 8 holds counts 16 and 17, the apps 18 and 19.
    EXPECT_EQ(Slot(8)->children()[1]->children()[1]->GetComponent<UIText>()->text, "App 19");
    // 3 from the strip and 17 from the exit panel: the four tiles without a slot load their icons
    // as well.
    EXPECT_EQ(strip->imagesLoaded + exit->imagesLoaded, 20);
    Slot(8)->children()[1]->children()[2]->GetComponent<UIButton>()->Click();
    EXPECT_EQ(backend->world().app().openedUrls.back(), "https://apps.test/19");
}

// Runs the real title scene once upright and once wide. The slots start outside the quit panel and
// are moved into it when the back key opens it, so the layout is measured only after that move and
// a drawn frame.
TEST_F(Feed, TheTitleShowsTheStripAndItsQuitPanelTakesTheSlotsOnScreen) {
    ServeList(AppList(20));
    for (const auto& [width, height] : {std::pair{648, 1152}, std::pair{1152, 648}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        HeadlessBackend& b = StartGame();
        b.SetScreenSize(width, height);
        EnsureGameServices(b.world());
        BuildTitleScene(b.world());
        auto* title = World::Find("PromotionStrip")->GetComponent<AppInfo>();
        auto* slots = World::Find("ExitSlots")->GetComponent<SplaceExit>();
        ASSERT_TRUE(Pump([&] { return title->listDone && slots->listDone; }));
        ASSERT_TRUE(Settle());
        b.Step(1.0f / 60.0f);
        b.world().lastDrawList();  // the layout follows what is drawn
        EXPECT_EQ(title->content->childCount(), 3);
        EXPECT_TRUE(World::Find("Promotion")->Find("Heading")->activeInHierarchy());
        EXPECT_NE(slots->gameObject()->parent(), World::Find("Canvas")->Find("ExitMenu/Panel")) << "not before the panel shows";

        b.BackKey();
        b.RunFixed(0.1f);
        b.world().lastDrawList();
        GameObject* panel = World::Find("Canvas")->Find("ExitMenu/Panel");
        EXPECT_EQ(slots->gameObject()->parent(), panel);
        EXPECT_TRUE(slots->gameObject()->activeInHierarchy());
        EXPECT_TRUE(slots->content->Find("1")->activeSelf());
        for (GameObject* obj : {panel, World::Find("Yes"), World::Find("No"), slots->gameObject()}) {
            // Corner 0 is the lower left and corner 2 the upper right, so these two bound the
            // whole rectangle. The half unit of slack allows for rounding in the layout.
            const auto c = obj->GetComponent<RectTransform>()->GetWorldCorners();
            EXPECT_GE(c[0].x, -0.5f) << obj->name();
            EXPECT_GE(c[0].y, -0.5f) << obj->name();
            EXPECT_LE(c[2].x, width + 0.5f) << obj->name();
            EXPECT_LE(c[2].y, height + 0.5f) << obj->name();
        }
        // The slots sit beside or above the question, never over it or the buttons.
        const auto list = slots->gameObject()->GetComponent<RectTransform>()->GetWorldCorners();
        const auto yes = World::Find("Yes")->GetComponent<RectTransform>()->GetWorldCorners();
        // Either the slots' lower edge is at or above the top of the Yes button, or their right
        // edge is at or left of its left side.
        EXPECT_TRUE(list[0].y >= yes[1].y || list[2].x <= yes[0].x);
        StopGame();
    }
}

TEST_F(Feed, BadRepliesLeaveNothingButOneLogLine) {
    struct Case {
        const char* name;
        HttpReply reply;
        const char* logged;
    };
    const Case cases[] = {
        {"error status", HttpReply{.status = 500, .body = "oops"}, "App list 1: HTTP 500"},
        {"not JSON", HttpReply{.body = "<html>hello</html>"}, "App list 1 is not the expected reply: not JSON"},
        {"no data", HttpReply{.body = "{\"apps\":[]}"}, "App list 1 is not the expected reply: no \"data\" array"},
        {"bad member", HttpReply{.body = "{\"data\":[{\"application_name\":7}]}"},
         "App list 1 is not the expected reply: record 0: \"application_name\" is not text"},
        {"50 MB", HttpReply{.mode = HttpReply::Mode::Huge}, "App list 1: reply larger than 262144 bytes"},
        {"stalled", HttpReply{.mode = HttpReply::Mode::Stall}, "App list 1: no complete reply within 500 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first list gets the bad reply, and other paths answer 404. The handler holds
        // the case by reference, which works because the array outlives every round.
        Serve([&](const HttpCall& call) { return call.path.find("_splash/1") != std::string::npos ? c.reply : HttpReply{.status = 404}; });
        LogCapture log;
        HeadlessBackend& b = StartGame();
        // The timeout is cut to half a second after StartGame and before the strip is built, so
        // that its request runs under it. The stalled case depends on this: its expected line
        // names 500 ms.
        ServiceSettings settings = ServiceSettings::Current();
        settings.requestTimeoutSeconds = 0.5;
        ServiceSettings::Set(settings);
        GameObject* canvas = b.world().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        AppInfo* s = BuildPromotionStrip(canvas);
        // The screen keeps its frames while the request runs.
        const auto frames = b.world().clock().frameCount;
        ASSERT_TRUE(Pump([&] { return s->listDone; }));
        // A request that blocked the main thread would finish within a frame or so, so the count
        // must have moved on by more than one.
        EXPECT_GT(b.world().clock().frameCount, frames + 1);
        EXPECT_EQ(s->content->childCount(), 0);
        // Compares the whole log and not just a part of it, so a second line from the same failure
        // would fail the test.
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.logged});
        StopGame();
    }
}

// The reply claims to be a PNG but its body is not one, so the decision has to come from the
// content and not from the header.
TEST_F(Feed, IconsThatAreNotPicturesKeepThePlaceholderAndOpenNothing) {
    ServeList(AppList(3), HttpReply{.contentType = "image/png", .body = "<svg>not a picture</svg>"});
    LogCapture log;
    ShowTitle();
    ASSERT_EQ(Tiles().size(), 3u);
    EXPECT_EQ(Tiles()[0]->GetComponent<UIRawImage>(), nullptr);
    EXPECT_EQ(Tiles()[0]->GetComponent<UIImage>()->sprite, strip->logo);
    // The apps' links are good ones here. A tile gets its click action only together with its
    // icon, so one left with the placeholder does nothing.
    EXPECT_TRUE(Tiles()[0]->GetComponent<UIButton>()->onClick.empty());
    EXPECT_EQ(strip->imagesLoaded, 0);
    int lines = 0;
    // Each comparison adds 1 for a matching line and 0 for any other.
    for (const std::string& l : log.lines()) lines += l.find("is not a PNG or JPEG") != std::string::npos;
    EXPECT_EQ(lines, 3) << "one line per icon";
}

TEST_F(Feed, LinksThatAreNotWebLinksAreNeverOpenedNorFetched) {
    for (const std::string link : {"javascript:alert(document.cookie)", "file:///etc/passwd",
                                   "intent://launch#Intent;package=x;end"}) {
        SCOPED_TRACE(link);
        // The first app's link is hostile, the second app's icon.
        nlohmann::json data = nlohmann::json::array();
        data.push_back({{"application_name", "Bad link"}, {"application_link", link}, {"icon_link", "{base}/icon/0.png"}});
        data.push_back({{"application_name", "Bad icon"}, {"application_link", "https://ok.test"}, {"icon_link", link}});
        ServeList(nlohmann::json{{"data", data}}.dump());
        ShowTitle();
        ASSERT_EQ(Tiles().size(), 2u);
        EXPECT_EQ(strip->imagesLoaded, 1) << "the hostile icon was never fetched";
        // Neither tile may open anything, for different reasons: the first has its icon but a link
        // that is not a web link, the second has a good link but never got an icon.
        Tiles()[0]->GetComponent<UIButton>()->Click();
        Tiles()[1]->GetComponent<UIButton>()->Click();
        EXPECT_TRUE(backend->world().app().openedUrls.empty());
        // A refused icon link must not reach the server in any form. Both apps fit in the strip,
        // so the exit panel adds its list request and no icons.
        EXPECT_EQ(server->calls().size(), 3u) << "the two lists and one icon";
        StopGame();
    }
}

TEST_F(Feed, IsOffWithOneLineWhenNoServiceIsConfigured) {
    LogCapture log;
    HeadlessBackend& b = StartGame();
    GameObject* canvas = b.world().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    BuildPromotionStrip(canvas);
    BuildExitSlots(canvas);
    CreateFirstTime(b.world());
    b.RunFixed(0.2f);
    // The three parts share one notice, so building all of them must still give a count of 1 and
    // not 3.
    int off = 0;
    for (const std::string& l : log.lines()) off += l.find("Promotion feed off") != std::string::npos;
    EXPECT_EQ(off, 1) << "one line for the strip, the exit panel and the registration";
    EXPECT_FALSE(Prefs::HasKey("FirstTime")) << "nothing was sent, so nothing is marked as sent";
}

TEST_F(Feed, RegistrationIsSentOncePerInstallationEvenWhenItFails) {
    for (const int status : {200, 500}) {
        SCOPED_TRACE(status);
        // Each status starts as a new installation. Within one status the preferences are kept,
        // because the second run has to find the mark left by the first.
        Prefs::DeleteAll();
        Serve([status](const HttpCall&) { return HttpReply{.status = status, .body = "ignored"}; });
        LogCapture log;
        // Two starts of the game on the same preferences: the first sends and sets the mark, the
        // second finds it and sends nothing.
        for (int run = 0; run < 2; ++run) {
            HeadlessBackend& b = StartGame();
            FirstTime* first = CreateFirstTime(b.world());
            b.Step(1.0f / 60.0f);
            ASSERT_TRUE(Settle());
            EXPECT_EQ(first->sent, run == 0) << "run " << run;
            // The mark is set after a 500 as well as after a 200, so a failed registration is not
            // tried again.
            EXPECT_EQ(Prefs::GetInt("FirstTime"), 1);
            StopGame();
        }
        const std::vector<HttpCall> calls = server->calls();
        // One call in total after both runs, as the server saw it, which confirms what the sent
        // flag says from the game's side.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, "POST");
        EXPECT_EQ(calls[0].path, "/tamberloft/service/Gstore/quillbright");
        EXPECT_EQ(calls[0].body, "app_id=1008&device_token=crumble");
        EXPECT_TRUE(log.Contains(status == 200 ? "Token Success!" : "Registration: HTTP 500"));
    }
}

}  // namespace
}  // namespace crumble::test
