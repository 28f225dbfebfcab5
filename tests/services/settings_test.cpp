/*
 * Checks how service settings are parsed, then runs the promotion server script as a child process
 * and lets the game fill its strip and exit slots from it. Start forks the script and reads its
 * address from the first line it prints; the test puts that address in the settings before
 * building the parts that use it. TearDown ends the child.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/ui.h"
#include "services/promotion_feed.h"
#include "services/service_fixture.h"
#include "services/service_settings.h"

namespace crumble::test {
namespace {

TEST(Settings, BadMembersKeepTheirDefaultsAndAreNamed) {
    struct Case {
        std::string json;
        const char* url;
        const char* ads;
        const char* error;  // empty: none
    };
    // The first row also shows the trailing slash being dropped from the URL. Where two members
    // are bad, both are named in one error, joined by "; ".
    const Case cases[] = {
        {R"j({"service_url":"http://127.0.0.1:8765/","ads":"demo"})j", "http://127.0.0.1:8765", "demo", ""},
        {R"j({"service_url":"file:///etc/passwd"})j", "", "none", "service_url is not an http or https URL"},
        {R"j({"service_url":"javascript:alert(1)","ads":"real"})j", "", "none",
         "service_url is not an http or https URL; ads is neither \"none\" nor \"demo\""},
        {R"j({"service_url":7,"token_id":"3"})j", "", "none", "service_url is not text; token_id is not a whole number"},
        {R"j({"request_timeout_seconds":0})j", "", "none", "request_timeout_seconds is not 0 to 120 seconds"},
        {"[1,2]", "", "none", "not a JSON object"},
        {"not json", "", "none", "not a JSON object"},
        {std::string(100, '[') + std::string(100, ']'), "", "none", "nested too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        const ServiceSettings s = ServiceSettings::Parse(c.json, error);
        EXPECT_EQ(s.serviceUrl, c.url);
        EXPECT_EQ(s.ads, c.ads);
        EXPECT_EQ(error, c.error);
        // Holds for every row, including the one whose token_id is the text "3": a bad member
        // leaves the default of 1.
        EXPECT_EQ(s.tokenId, 1);
    }
}

// The designer's promotion server fills the strip and the exit slots through the real path.
class PromotionServer : public ServiceTest {
  protected:
    void TearDown() override {
        // The check matters: kill with a pid of -1, the value before Start or after a failed fork,
        // would signal every process it is allowed to.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        ServiceTest::TearDown();
    }
    // Its address, or empty when it does not start.
    std::string Start(int apps) {
        // Carries the child's standard output to the test; the child makes the write end its
        // descriptor 1.
        int out[2];
        if (::pipe(out) != 0) return {};
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            const std::string script = std::string(CRUMBLE_SOURCE_DIR) + "/tools/promo_server.py";
            const std::string count = std::to_string(apps);
            ::execl("/usr/bin/python3", "python3", script.c_str(), "--port", "0", "--apps", count.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has closed its own write end, so if the script cannot run, the child's exit
        // ends the read and the line stays empty instead of blocking.
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        // Drops whatever the line says before the address.
        const std::size_t at = line.find("http://");
        return at == std::string::npos ? std::string() : line.substr(at);
    }
    pid_t pid_ = -1;
};

TEST_F(PromotionServer, FillsTheStripAndTheExitSlots) {
    const std::string url = Start(20);
    ASSERT_FALSE(url.empty()) << "tools/promo_server.py did not start under /usr/bin/python3 (./setup.sh installs it)";
    HeadlessBackend& b = StartGame();
    // StartGame has just set the settings anew, with no URL from a local server, so the script's
    // address must go in after it.
    ServiceSettings s = ServiceSettings::Current();
    s.serviceUrl = url;
    ServiceSettings::Set(s);
    GameObject* canvas = b.world().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    AppInfo* strip = BuildPromotionStrip(canvas);
    SplaceExit* exit = BuildExitSlots(canvas);
    FirstTime* first = CreateFirstTime(b.world());
    // All 20 apps asked for must have their pictures: 3 in the strip and 17 in the exit slots, as
    // checked below.
    ASSERT_TRUE(Pump([&] { return strip->listDone && exit->listDone && strip->imagesLoaded + exit->imagesLoaded == 20; }, 20.0));
    EXPECT_EQ(strip->content->childCount(), 3);
    EXPECT_EQ(exit->count, 17);
    EXPECT_TRUE(first->sent);
}

}  // namespace
}  // namespace crumble::test
