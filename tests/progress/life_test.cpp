/*
 * Checks how lives are spent, credited for time away, shown and refilled, on a wall clock that
 * moves only when a test advances it. Configure holds the count and the countdown, Prefs carry
 * both with a time stamp from one run to the next, and adding the life bar loads them. A test
 * therefore stores values, moves the clock, starts a new run and adds a bar, in that order, then
 * ticks before it reads the result. Frame time and wall time are separate inputs, so simulated
 * play has to advance both.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/log.h"
#include "platform/ui.h"
#include "platform/wall_clock.h"
#include "progress/life.h"
#include "progress_fixture.h"

namespace crumble::testing {
namespace {

using namespace std::chrono_literals;

// Lives on a wall clock the test moves: 5 at most, one back every 30 minutes, 10 coins each.
class LivesTest : public ProgressTest {
  protected:
    // One full countdown in seconds. It has to match the 30 minutes set in NewRun, because the
    // expected timers are worked out from it.
    static constexpr float kR = 1800.0f;

    // The base SetUp goes first: it points Prefs at an empty folder, so the first Configure finds
    // nothing from another test. No bar exists yet when a test body starts.
    void SetUp() override {
        ProgressTest::SetUp();
        NewRun();
    }

    // The game started again: Configure fresh, as at a start (timer 0).
    Configure& NewRun() {
        // The old world goes with its objects, so pointers taken from it before this call must not
        // be used again. Prefs stay as they are, which is what lets a new run find the stored
        // lives.
        backend.reset();
        backend.emplace();
        config = backend->world().CreateObject("Configure")->AddComponent<Configure>();
        // These rules have to be in place before Bar() is called, since adding the bar already
        // loads the lives and stores them.
        config->maxLife = 5;
        config->lifeRecoveryHour = 0;
        config->lifeRecoveryMinute = 30;
        config->lifeRecoverySecond = 0;
        config->recoveryCostPerLife = 10;
        return *config;
    }

    // The map's life bar, with its two texts.
    Life& Bar() {
        GameObject* bar = backend->world().CreateObject("LifeBar");
        lifeText = Ref<UIText>(backend->world().CreateObject("LifeText", bar)->AddComponent<UIText>());
        timerText = Ref<UIText>(backend->world().CreateObject("TimerText", bar)->AddComponent<UIText>());
        Life* life = bar->AddComponent<Life>();
        // The texts are attached only after the component was added, so the tests tick or change
        // the lives before they read a text.
        life->lifeText = lifeText;
        life->timerText = timerText;
        return *life;
    }

    // What a close with `lives` and `timer` left stores, at the clock's time.
    void StoredAtClose(int lives, float timer) {
        // Writes the keys directly instead of through Configure, so a test can choose any pair of
        // lives and timer. The stamp is the clock's present time, so call this before advancing
        // the clock by the time away.
        Prefs::SetInt(Configure::stringLife, lives);
        Prefs::SetFloat(Configure::stringTimer, timer);
        Prefs::SetString(Configure::exit_date_time, WallClock::Format(clock.Read()));
    }

    // A fixed start, the same in each test, keeps the results independent of the machine's own
    // time.
    SettableWallClock clock{std::chrono::system_clock::time_point(std::chrono::hours(500000))};
    Configure* config = nullptr;
    Ref<UIText> lifeText;
    Ref<UIText> timerText;
};

TEST_F(LivesTest, AFirstRunHasFullLivesStoredAtOnce) {
    Life& life = Bar();
    // Read before the first Tick, to show that adding the bar is enough to store. The default of
    // -1 tells a missing key from a stored 0.
    EXPECT_EQ(Prefs::GetInt(Configure::stringLife, -1), 5);
    life.Tick(0.016f);
    EXPECT_EQ(config->life, 5);
    EXPECT_EQ(timerText->text, "5/5");
    EXPECT_EQ(lifeText->text, "5");
    EXPECT_FALSE(life.runTimer);
}

TEST_F(LivesTest, SpendingALifeStartsTheCountdownShownInMinutesOrHours) {
    Life& life = Bar();
    life.Tick(0.016f);
    life.ReduceLife(1);
    EXPECT_EQ(lifeText->text, "4");
    life.Tick(0.016f);
    EXPECT_TRUE(life.runTimer);
    EXPECT_EQ(timerText->text, "29:59") << "a fresh countdown less the frame";
    // 58 frames of 1/60 s and the first 0.016 s make about 0.983 s, leaving 1799.017, still 29:59.
    // The 0.1 s afterwards passes the full second and leaves about 1798.917, shown as 29:58.
    for (int k = 0; k < 58; ++k) {
        clock.AdvanceSeconds(1.0 / 60);
        life.Tick(1.0f / 60);
    }
    EXPECT_EQ(timerText->text, "29:59") << "just under a second later";
    clock.AdvanceSeconds(0.1);
    life.Tick(0.1f);
    EXPECT_EQ(timerText->text, "29:58");
    // Fractions of a second are cut, not rounded: 3599.5 stays at 59:59. The flag adds the hours,
    // and 247 is 4 x 60 + 7.
    EXPECT_EQ(Life::TimerText(3599.5f, true), "00:59:59");
    EXPECT_EQ(Life::TimerText(247.0f, false), "04:07");

    // An hour in the recovery time switches the text to the form with hours, while the countdown
    // under way keeps its remaining time.
    config->lifeRecoveryHour = 1;
    life.Tick(0.016f);
    EXPECT_EQ(timerText->text, "00:29:58");
}

// Away from the game (paused or closed) for a time d, with a countdown of T left when it closed.
TEST_F(LivesTest, TimeAwayIsCreditedByTheCountdownRules) {
    struct Case {
        const char* name;
        int lives;
        float timer;
        double away;
        int livesAfter;
        float timerAfter;
        bool counting;
    };
    // With R = 1800 and T = 600: after 1000 s one life is back and 400 s of the next countdown are
    // gone, leaving 1400. After 4000 s, 4000 div 1800 gives 2 lives and the remainder of 400
    // leaves 200. In the fourth case 5401 s give 3 lives, which reaches the maximum, so the timer
    // is 0.
    const Case cases[] = {
        {"less than the countdown only shortens it", 3, 600, 200, 3, 400, true},
        {"T <= d < R gives one life and R - (d - T)", 3, 600, 1000, 4, kR - 400, true},
        {"d >= R gives d div R lives and T - (d mod R)", 2, 600, 4000, 4, 600 - 400, true},
        {"more than every missing life fills them", 2, 600, 3 * kR + 1, 5, 0, false},
        {"a clock set back credits nothing", 3, 600, -3600, 3, 600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredAtClose(c.lives, c.timer);
        clock.AdvanceSeconds(c.away);
        NewRun();
        Life& life = Bar();
        // A frame of zero length takes nothing off the countdown, so the values below are the
        // credit alone.
        life.Tick(0.0f);
        EXPECT_EQ(config->life, c.livesAfter);
        EXPECT_NEAR(config->timer, c.timerAfter, 0.01f);
        EXPECT_EQ(life.runTimer, c.counting);
        if (!c.counting) {
            EXPECT_EQ(timerText->text, "5/5");
        }
    }
}

TEST_F(LivesTest, AStoredTimeThatDoesNotParseCountsAsTheEmptyTime) {
    StoredAtClose(3, 600);
    Prefs::SetString(Configure::exit_date_time, "yesterday at noon");
    // Enough time for two lives if the stamp were readable, so an unchanged count shows that
    // nothing was credited.
    clock.AdvanceSeconds(5000);
    NewRun();
    Life& life = Bar();
    life.Tick(0.0f);
    EXPECT_EQ(config->life, 3) << "no time credited";
    EXPECT_FLOAT_EQ(config->timer, 600);
    // The unreadable stamp has given way to the present moment, from which later time away can be
    // counted.
    EXPECT_EQ(WallClock::Parse(config->exitDateTime), clock.Read());
}

TEST_F(LivesTest, PauseSavesAndResumeCreditsTheTimeAway) {
    Life& life = Bar();
    life.Tick(0.016f);
    life.ReduceLife(1);
    life.Tick(0.0f);
    clock.AdvanceSeconds(100);
    life.Tick(100.0f);
    config->OnApplicationPause(true);
    EXPECT_EQ(Prefs::GetInt(Configure::stringLife, -1), 4);
    EXPECT_NEAR(Prefs::GetFloat(Configure::stringTimer, -1), kR - 100, 0.01f);
    EXPECT_EQ(WallClock::Parse(Prefs::GetString(Configure::exit_date_time)), clock.Read());

    // 1700 s were left, so 1760 s away bring back the one missing life. The count is then full and
    // the other 60 s start no new countdown.
    clock.AdvanceSeconds(kR - 100 + 60);  // the life comes back while paused
    config->OnApplicationPause(false);
    life.Tick(0.0f);
    EXPECT_EQ(config->life, 5);
    EXPECT_EQ(timerText->text, "5/5");
}

// The bar goes with the map; the next one credits only the time since, never the same time twice.
TEST_F(LivesTest, ALaterLifeBarCreditsOnlyTheTimeSinceTheLastOne) {
    Life& first = Bar();
    first.Tick(0.016f);
    first.ReduceLife(1);
    first.Tick(0.0f);
    clock.AdvanceSeconds(600);
    first.Tick(600.0f);
    EXPECT_NEAR(config->timer, kR - 600, 0.01f);
    Destroy(backend->world().FindObject("LifeBar"));
    // The wall clock stands still during this frame, so the bar goes at 600 s into the countdown.
    backend->Step(0.016f);
    clock.AdvanceSeconds(300);  // playing a level
    Life& second = Bar();
    second.Tick(0.0f);
    // 1800 - 600 - 300 = 900. Crediting the first 600 s twice would leave 300.
    EXPECT_NEAR(config->timer, kR - 900, 0.5f);
    EXPECT_EQ(config->life, 4);

    // Closed from the level (no bar): the time since the bar went is not lost at the close.
    Destroy(backend->world().FindObject("LifeBar"));
    backend->Step(0.016f);
    const WallClock::TimePoint barGone = clock.Read();
    clock.AdvanceSeconds(200);
    config->OnApplicationQuit();
    // The stamp belongs to the moment up to which the timer was counted. A stamp from the time of
    // quitting would drop the 200 s in between.
    EXPECT_EQ(WallClock::Parse(Prefs::GetString(Configure::exit_date_time)), barGone);
}

TEST_F(LivesTest, NothingIsStoredBeforeTheLivesWereLoaded) {
    StoredAtClose(2, 900);
    const std::string stamp = Prefs::GetString(Configure::exit_date_time);
    clock.AdvanceSeconds(50);
    // Without a bar this Configure never loaded the stored lives, so saving its own values would
    // replace the real 2 lives and 900 s.
    config->OnApplicationQuit();  // a run that never showed the map
    EXPECT_EQ(Prefs::GetInt(Configure::stringLife, -1), 2);
    EXPECT_EQ(Prefs::GetString(Configure::exit_date_time), stamp);
}

TEST_F(LivesTest, LivesStayBetweenZeroAndTheMaximum) {
    Life& life = Bar();
    life.AddLife(3);
    EXPECT_EQ(config->life, 5);
    // Two more than the five lives there are, so the last two calls meet a count of 0.
    for (int k = 0; k < 7; ++k) life.ReduceLife(1);
    EXPECT_EQ(config->life, 0);
    EXPECT_EQ(lifeText->text, "0");
}

TEST(WallClockText, ParsesBackToTheSameMomentAndRefusesAnythingElse) {
    const char* saved = std::getenv("TZ");
    // A copy, because setenv may invalidate the text getenv returned. Afterwards the pointer only
    // tells whether TZ was set at all.
    const std::string before = saved ? saved : "";
    // A zone with summer time: the hour it repeats in autumn still names one moment each.
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    using std::chrono::system_clock;
    const system_clock::time_point autumn = system_clock::from_time_t(1729990800);  // 2024-10-27 01:00 UTC
    for (auto t :
         {autumn - 30min, autumn + 30min, autumn + 17ns, system_clock::from_time_t(0), system_clock::now()}) {
        const std::string text = WallClock::Format(t);
        EXPECT_EQ(WallClock::Parse(text), t) << text;
    }
    // Both moments read 02:30 on a Berlin clock, first at +0200 and then at +0100, so only the
    // offset in the text tells them apart.
    EXPECT_NE(WallClock::Format(autumn - 30min), WallClock::Format(autumn + 30min));
    for (const char* bad : {"", "0001-01-01 00:00:00.000000000 +0000", "2024-02-30 10:00:00.000000000 +0100",
                            "2024-10-27 02:30:00.000000000 0100", "2024-10-27 24:00:00.000000000 +0100",
                            "2024-10-27 02:30:00.00000000x +0100", "0001-01-02 00:00:00.000000000 +0000",
                            "2024-10-27 02:30:00.000000000 +0100 "})
        EXPECT_EQ(WallClock::Parse(bad), std::nullopt) << bad;
    // TZ belongs to the whole process, so it is put back for the tests that run after this one.
    if (saved)
        ::setenv("TZ", before.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Stands in for the shop and counts how often it is asked to open, without creating a popup.
class FakeShop : public PopupLauncher {
  public:
    int opened = 0;
    GameObject* OpenPopup() override {
        ++opened;
        return nullptr;
    }
};

// The refill costs (missing lives) x price, and only a balance strictly above it buys it.
TEST_F(LivesTest, TheRefillPopupSellsOnlyToABalanceAboveItsPrice) {
    GameData& data = *backend->world().CreateObject("GameData")->AddComponent<GameData>();
    Life& life = Bar();
    life.Tick(0.0f);
    config->life = 3;
    // The balance is saved and the references are wired before SetUp, which works out the cost and
    // fills the texts. Each popup gets its own shop, so the counts of openings stay separate.
    auto popupWith = [&](int coins) {
        data.SavePlayerCoin(coins);
        GameObject* obj = backend->world().CreateObject("LifePopup(Clone)");
        auto* popup = obj->AddComponent<LifePopup>();
        popup->lifeRemain = Ref<UIText>(backend->world().CreateObject("Remain", obj)->AddComponent<UIText>());
        popup->recoveryCost = Ref<UIText>(backend->world().CreateObject("Cost", obj)->AddComponent<UIText>());
        popup->recoveryButton = Ref<GameObject>(backend->world().CreateObject("Button", obj));
        popup->shopPopup =
            Ref<PopupLauncher>(backend->world().CreateObject("Shop")->AddComponent<FakeShop>());
        popup->SetUp();
        return popup;
    };
    // Two missing lives at 10 coins cost 20. A balance of exactly 20 is not above that, so the
    // click opens the shop and takes nothing.
    LifePopup* exact = popupWith(20);
    EXPECT_EQ(exact->cost, 20);
    EXPECT_EQ(exact->lifeRemain->text, "Life: 3/5");
    EXPECT_EQ(exact->recoveryCost->text, "20");
    exact->RecoveryButtonClick();
    EXPECT_EQ(static_cast<FakeShop*>(exact->shopPopup.get())->opened, 1);
    EXPECT_EQ(data.GetPlayerCoin(), 20);
    EXPECT_EQ(config->life, 3);

    LifePopup* enough = popupWith(21);
    enough->RecoveryButtonClick();
    EXPECT_EQ(static_cast<FakeShop*>(enough->shopPopup.get())->opened, 0);
    EXPECT_EQ(data.GetPlayerCoin(), 1);
    EXPECT_EQ(config->life, 5);
    // The purchase reaches the bar's text at once, with no Tick in between.
    EXPECT_EQ(lifeText->text, "5");
    EXPECT_EQ(enough->lifeRemain->text, "Life: 5/5");
    EXPECT_FALSE(enough->recoveryButton->activeSelf());

    LifePopup* full = popupWith(0);
    EXPECT_EQ(full->lifeRemain->text, "Life: 5/5");
    EXPECT_FALSE(full->recoveryButton->activeSelf());
}

}  // namespace
}  // namespace crumble::testing
