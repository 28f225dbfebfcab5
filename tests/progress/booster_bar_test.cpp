// The booster bar, the purchase popups, the shop and the stock list, played through the pointer on a
// fixture board as a player would.
#include <gtest/gtest.h>

#include <string>

#include "board/node.h"
#include "level/configure.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "progress/booster.h"
#include "progress/booster_catalog.h"
#include "progress/booster_layout.h"
#include "progress/game_data.h"
#include "progress/package.h"
#include "progress/shop_manager.h"
#include "progress/ui_booster_popup.h"
#include "ui/help.h"
#include "support/scenario.h"
#include "ui/popup.h"

namespace crumble::test {
namespace {

// No two neighbouring cells hold the same letter, so the board starts without a line. Cells are
// (row, column): b stands exactly three times, at (0,0), (2,2) and (4,3), which is where the
// rainbow case's count of three comes from. Change a letter and the expected results below must be
// worked out again.
const char* const kBoard =
    "b g o p r\n"
    "o p r y g\n"
    "r y b g o\n"
    "g m p r y\n"
    "p o y b g";

constexpr float kFrame = 1.0f / 60.0f;

// A play screen with the bar: the scene's own when it builds one, otherwise built here the same way.
struct BarScreen {
    Scenario s;
    // Null until Load succeeds. Everything below that goes through the bar needs Load first, which
    // is why each test asserts on it.
    Booster* bar = nullptr;

    explicit BarScreen(int level) : s(ScenarioOptions{.levelNumber = level}) {}

    bool Load(const std::string& items = kBoard) {
        if (!s.Load(LevelFixture{.items = items})) return false;
        // One template name answers for the whole registration, so a scene that registered the
        // popups itself does not get them registered twice.
        if (!Resources::Has("Popups/SingleBoosterPopup")) RegisterBoosterPopupTemplates();
        bar = Booster::instance;
        // An instance alone is not enough: a Booster whose first slot has no button has not been
        // laid out, so the bar is built here in that case too.
        if (!bar || !bar->slots[0].button) {
            GameObject* canvas = World::Find("Canvas");
            // Called with a popup's bare name. For "SingleBoosterPopup" it makes an object
            // "SingleBoosterPopupOpener" under the canvas, whose opener points at the template
            // "Popups/SingleBoosterPopup".
            bar = BuildBoosterBar(s.backend().world(), canvas, s.board(), [canvas](std::string_view name) {
                GameObject* obj = canvas->world().CreateObject(std::string(name) + "Opener", canvas);
                auto* opener = obj->AddComponent<PopupOpener>();
                opener->popupPrefab = "Popups/" + std::string(name);
                return opener;
            });
        }
        Frames(2);  // set-up, then a laid-out frame
        return bar != nullptr;
    }
    // Time moves only through steps like these: 40 frames are 40/60, about 0.67 seconds of game
    // time.
    void Frames(int n) {
        for (int k = 0; k < n; ++k) s.backend().Step(kFrame);
    }
    // A tap on a UI object, where the screen shows it.
    void Tap(GameObject* ui) {
        const auto corners = ui->GetComponent<RectTransform>()->GetWorldCorners();
        // Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre of the
        // rectangle.
        const Vec3 centre = (corners[0] + corners[2]) * 0.5f;
        s.backend().Press(Vec2{centre.x, centre.y});
        // Press and release each get a frame of their own, so the UI handles the pointer going
        // down before it goes up. A tap therefore costs two frames, about 0.033 seconds, which
        // matters to the tests that count on the one-second limit between presses.
        Frames(1);
        s.backend().Release();
        Frames(1);
    }
    // Dereferences what the bar returns, so pass only a type that has a slot on the bar; the start
    // boosters go through BoosterStock instead.
    Booster::Slot& SlotOf(BOOSTER_TYPE type) { return *bar->SlotOf(type); }
    void TapBar(BOOSTER_TYPE type) { Tap(SlotOf(type).button.get()); }
    // A drag over no distance: the pointer goes down and up on the cell at row i, column j,
    // without asking for a swap.
    void TouchCell(int i, int j) { s.DragBy(i, j, 0.0f, 0.0f); }
    // Reads the label the player sees, not the saved stock, so a test can tell when the two drift
    // apart.
    std::string StockText(BOOSTER_TYPE type) { return SlotOf(type).amount->GetComponent<UIText>()->text; }
    bool Touchable(BOOSTER_TYPE type) { return SlotOf(type).button->GetComponent<UIButton>()->interactable; }
    GameData& data() { return *GameData::instance; }
};

// Depth first, in child order; the root's own name is not compared. Gives null when nothing
// matches, and callers pass the result straight to Tap, which dereferences it, so the name must
// exist under the popup.
GameObject* Below(GameObject* root, const std::string& name) {
    for (GameObject* child : root->children()) {
        if (child->name() == name) return child;
        if (GameObject* found = Below(child, name)) return found;
    }
    return nullptr;
}

TEST(BoosterBar, UnlocksByLevelAndMovesTheTutorialOnTheLevelThatBringsOne) {
    struct Case {
        int level;
        int shown;          // buttons shown, from the first in the bar's order
        int tutorialChild;  // -1: the tutorial stays where it was
    };
    // The levels sit on either side of the unlocks. Level 24 shows four buttons and leaves the
    // tutorial alone, 25 shows the fifth and moves the tutorial to child 4, and 26 still shows
    // five but no longer moves it.
    for (const Case& c : {Case{6, 0, -1}, Case{7, 1, 0}, Case{12, 2, 1}, Case{24, 4, -1}, Case{25, 5, 4},
                          Case{26, 5, -1}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        BarScreen screen(c.level);
        ASSERT_TRUE(screen.Load());
        for (int k = 0; k < 5; ++k) {
            const Booster::Slot& slot = screen.bar->slots[static_cast<size_t>(k)];
            // Button and lock are opposites in every slot: at level 12, slots 0 and 1 show their
            // buttons and slots 2 to 4 their locks.
            EXPECT_EQ(slot.button->activeSelf(), k < c.shown) << k;
            EXPECT_EQ(slot.lock->activeSelf(), k >= c.shown) << k;
        }
        // Off its tutorial levels the tutorial object is inactive, so it is reached by its instance.
        ASSERT_NE(Help::instance, nullptr);
        GameObject* help = Help::instance->gameObject();
        if (c.tutorialChild < 0) {
            EXPECT_NE(help->parent(), screen.bar->gameObject());
        } else {
            ASSERT_EQ(help->parent(), screen.bar->gameObject());
            // Being a child of the bar is not enough; the place among its children must match too,
            // child 1 at level 12 for instance.
            EXPECT_EQ(screen.bar->gameObject()->children()[static_cast<size_t>(c.tutorialChild)], help);
        }
    }
}

TEST(BoosterBar, PressArmsAndPressAgainDisarmsWithoutSpending) {
    BarScreen screen(25);
    ASSERT_TRUE(screen.Load());
    // The stock must not be zero, since a press on an empty stock opens the purchase popup instead
    // of arming.
    screen.data().SaveRowBreaker(2);
    // The stock was written straight to the game data, so the bar is told to refresh the label
    // that the last check reads.
    screen.bar->ShowStock(BOOSTER_TYPE::ROW_BREAKER);
    screen.TapBar(BOOSTER_TYPE::ROW_BREAKER);
    EXPECT_EQ(screen.s.board().booster, BOOSTER_TYPE::ROW_BREAKER);
    EXPECT_TRUE(screen.SlotOf(BOOSTER_TYPE::ROW_BREAKER).active->activeSelf());
    for (BOOSTER_TYPE other : kBarBoosters)
        EXPECT_EQ(screen.Touchable(other), other == BOOSTER_TYPE::ROW_BREAKER) << ToString(other);
    screen.TapBar(BOOSTER_TYPE::SINGLE_BREAKER);  // untouchable while another is armed
    EXPECT_EQ(screen.s.board().booster, BOOSTER_TYPE::ROW_BREAKER);
    screen.TapBar(BOOSTER_TYPE::ROW_BREAKER);
    EXPECT_EQ(screen.s.board().booster, BOOSTER_TYPE::NONE);
    EXPECT_FALSE(screen.SlotOf(BOOSTER_TYPE::ROW_BREAKER).active->activeSelf());
    for (BOOSTER_TYPE other : kBarBoosters) EXPECT_TRUE(screen.Touchable(other)) << ToString(other);
    EXPECT_EQ(screen.data().GetRowBreaker(), 2);
    EXPECT_EQ(screen.StockText(BOOSTER_TYPE::ROW_BREAKER), "2");
}

TEST(BoosterBar, APressDuringACascadeArmsNothing) {
    BarScreen screen(25);
    // Column 0 reads b g b r p and row 1 begins g b, so swapping those two puts b in (1,0) and
    // gives b b b in rows 0 to 2.
    ASSERT_TRUE(screen.Load("b g o p r\n"
                            "g b r y g\n"
                            "b y o g o\n"
                            "r m p r y\n"
                            "p o y b g"));
    // With three in stock, a press that arms nothing cannot be explained by an empty stock.
    screen.data().SaveSingleBreaker(3);
    Board& board = screen.s.board();
    // Swapping (1,0) with its right neighbour makes a blue line in column 0.
    const Vec3 start = board.NodeLocalPosition(1, 0);
    screen.s.ClearEvents();
    // The drag is played out by hand, frame by frame, so that the test has control again while the
    // swap is still running.
    screen.s.backend().Press(screen.s.backend().ScreenPointOf(start));
    screen.Frames(1);
    screen.s.backend().MoveTo(screen.s.backend().ScreenPointOf(start + Vec3{0.6f, 0, 0}));
    screen.Frames(1);
    screen.s.backend().Release();
    screen.Frames(2);
    ASSERT_FALSE(board.IsIdle()) << "the swap is under way";
    screen.s.Run(0.3f);
    // Together with the next check this pins the moment: the line has begun to go and the board is
    // still busy. If the timings change, the test fails here rather than passing on a board at
    // rest.
    ASSERT_FALSE(screen.s.EventsNamed("destroy").empty()) << "the line is going";
    ASSERT_FALSE(board.IsIdle());
    // Drops the events of the swap, so the command counted below can only come from the two
    // attempts that follow.
    screen.s.ClearEvents();
    screen.TapBar(BOOSTER_TYPE::SINGLE_BREAKER);
    screen.bar->ActiveBooster(BOOSTER_TYPE::SINGLE_BREAKER);  // a call meanwhile is refused by the board
    EXPECT_EQ(board.booster, BOOSTER_TYPE::NONE);
    EXPECT_FALSE(screen.SlotOf(BOOSTER_TYPE::SINGLE_BREAKER).active->activeSelf());
    // Two attempts were made, the tap and the direct call, but only one command is recorded, so
    // the tap never got as far as the board.
    const auto commands = screen.s.EventsNamed("command");
    ASSERT_EQ(commands.size(), 1u) << "the press itself asks nothing of a busy board";
    EXPECT_EQ(commands[0].fields["reason"], "busy");
    screen.s.RunUntilQuiet();
    EXPECT_EQ(screen.data().GetSingleBreaker(), 3);
}

// Each booster from its button to its effect, spending exactly one.
TEST(BoosterBar, EveryBoosterActsThroughTheBarAndSpendsOne) {
    struct Case {
        BOOSTER_TYPE type;
        std::vector<std::pair<int, int>> touches;
        // A lower bound, because items falling in afterwards may form lines and destroy more. Five
        // is a full row or column of this board; the oven booster swaps two cells and need destroy
        // nothing.
        size_t destroyedAtLeast;
    };
    const Case cases[] = {
        {BOOSTER_TYPE::SINGLE_BREAKER, {{2, 2}}, 1},
        {BOOSTER_TYPE::ROW_BREAKER, {{2, 1}}, 5},
        {BOOSTER_TYPE::COLUMN_BREAKER, {{0, 4}}, 5},
        {BOOSTER_TYPE::RAINBOW_BREAKER, {{0, 0}}, 3},  // the three blue cookies
        {BOOSTER_TYPE::OVEN_BREAKER, {{0, 0}, {4, 4}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ToString(c.type)));
        BarScreen screen(25);
        ASSERT_TRUE(screen.Load());
        // Two rather than one, so that after the spending a stock of 1 is told apart from one that
        // was emptied.
        SetBoosterStock(screen.data(), c.type, 2);
        screen.bar->ShowStock(c.type);
        const int moves = screen.s.board().moveLeft;
        screen.TapBar(c.type);
        ASSERT_EQ(screen.s.board().booster, c.type);
        screen.s.ClearEvents();
        // The oven booster needs both of its touches, the two cells to exchange; the others act on
        // the first.
        for (auto [i, j] : c.touches) screen.TouchCell(i, j);
        screen.s.RunUntilQuiet();
        EXPECT_GE(screen.s.EventsNamed("destroy").size(), c.destroyedAtLeast);
        if (c.type == BOOSTER_TYPE::OVEN_BREAKER) {
            // (0,0) began as b and (4,4) as g. After the exchange each lies beside one of its own
            // letter, two in a row and so short of a line, and the swapped items stay to be read.
            EXPECT_EQ(Token(screen.s.ItemAt(0, 0)), "g");
            EXPECT_EQ(Token(screen.s.ItemAt(4, 4)), "b");
        }
        EXPECT_EQ(screen.s.board().booster, BOOSTER_TYPE::NONE);
        EXPECT_EQ(BoosterStock(screen.data(), c.type), 1);
        EXPECT_EQ(screen.StockText(c.type), "1");
        EXPECT_FALSE(screen.SlotOf(c.type).active->activeSelf());
        EXPECT_EQ(screen.s.board().moveLeft, moves) << "a booster spends no move";
    }
}

TEST(BoosterBar, CompletingNeverTakesAStockBelowZero) {
    BarScreen screen(25);
    ASSERT_TRUE(screen.Load());
    // One is needed to arm at all; the stock is taken away only after the tap, so completing meets
    // a zero it would otherwise turn into -1.
    screen.data().SaveSingleBreaker(1);
    screen.TapBar(BOOSTER_TYPE::SINGLE_BREAKER);
    screen.data().SaveSingleBreaker(0);  // spent elsewhere meanwhile
    screen.TouchCell(2, 2);
    EXPECT_EQ(screen.data().GetSingleBreaker(), 0);
    EXPECT_EQ(screen.s.board().booster, BOOSTER_TYPE::NONE);
}

TEST(BoosterPurchase, AnEmptyStockOffersItsPopupAndClosingGivesTheBoardBack) {
    BarScreen screen(25);
    ASSERT_TRUE(screen.Load());
    // Nothing is saved first: the test relies on new game data holding no rainbow breakers.
    screen.TapBar(BOOSTER_TYPE::RAINBOW_BREAKER);
    EXPECT_EQ(screen.s.board().state, GAME_STATE::OPENING_POPUP);
    EXPECT_EQ(screen.s.board().booster, BOOSTER_TYPE::NONE);
    GameObject* popup = World::Find("RainbowBoosterPopup(Clone)");
    ASSERT_NE(popup, nullptr);
    auto* purchase = popup->GetComponent<UIBoosterPopup>();
    EXPECT_EQ(purchase->cost1->GetComponent<UIText>()->text, "200");
    EXPECT_EQ(purchase->cost2->GetComponent<UIText>()->text, "600");
    screen.Tap(Below(popup, "Close"));
    // Checked before the frames below: the board is playable again as soon as the close is tapped,
    // without waiting for the popup object to go.
    EXPECT_EQ(screen.s.board().state, GAME_STATE::WAITING_USER_SWAP);
    EXPECT_EQ(screen.s.board().playerPopup, PlayerPopup::None);
    screen.Frames(40);
    EXPECT_EQ(World::Find("RainbowBoosterPopup(Clone)"), nullptr);
}

// Every kind, both packages, with one coin too few, exactly the price and one more.
TEST(BoosterPurchase, PricesAgainstTheBalance) {
    const Configure defaults;
    for (int k = 1; k <= 8; ++k) {
        const auto type = static_cast<BOOSTER_TYPE>(k);
        for (int package = 1; package <= 2; ++package) {
            const BoosterPackage offer = *BoosterPackageOf(defaults, type, package);
            for (int extra : {-1, 0, 1}) {
                SCOPED_TRACE(std::string(ToString(type)) + " package " + std::to_string(package) + " extra " +
                             std::to_string(extra));
                // A new screen for every combination, since a purchase changes coins, stock and
                // the armed booster, and the checks below expect the stock to start at zero.
                BarScreen screen(25);
                ASSERT_TRUE(screen.Load());
                GameData& data = screen.data();
                // For a price of 200 the three rounds hold 199, 200 and 201 coins.
                data.SavePlayerCoin(offer.cost + extra);
                GameObject* popup = nullptr;
                if (IsBarBooster(type)) {
                    screen.TapBar(type);
                    popup = World::Find(PopupOpener::InstanceName(std::string(BoosterInfo(type)->popupTemplate)));
                } else {
                    // The map's level popup offers the start boosters; opened here as it would.
                    PopupOpener* opener = World::Find("Canvas")->AddComponent<PopupOpener>();
                    opener->popupPrefab = std::string(BoosterInfo(type)->popupTemplate);
                    popup = opener->OpenPopup();
                    // This popup was not opened by the bar, so it is handed the bar's way to the
                    // shop, which the round with too few coins needs.
                    popup->GetComponent<UIBoosterPopup>()->shopPopup = screen.bar->shopPopup;
                }
                ASSERT_NE(popup, nullptr);
                screen.Tap(Below(popup, "Buy " + std::to_string(package)));
                if (extra < 0) {
                    EXPECT_EQ(data.GetPlayerCoin(), offer.cost - 1);
                    EXPECT_EQ(BoosterStock(data, type), 0);
                    EXPECT_NE(World::Find("ShopPopupPlay(Clone)"), nullptr) << "too few coins lead to the shop";
                    EXPECT_EQ(screen.s.board().booster, BOOSTER_TYPE::NONE);
                    continue;
                }
                // The balance was cost + extra, so paying the cost leaves exactly extra: 0 or 1.
                EXPECT_EQ(data.GetPlayerCoin(), extra);
                EXPECT_EQ(BoosterStock(data, type), offer.amount);
                EXPECT_EQ(World::Find("ShopPopupPlay(Clone)"), nullptr);
                // Only closing is asked for here, as the popup may still exist for some frames
                // after the tap.
                EXPECT_TRUE(popup->GetComponent<Popup>()->closing());
                if (IsBarBooster(type)) {
                    EXPECT_EQ(screen.s.board().state, GAME_STATE::WAITING_USER_SWAP);
                    EXPECT_EQ(screen.s.board().booster, type) << "a bought booster is armed at once";
                    EXPECT_EQ(screen.StockText(type), std::to_string(offer.amount));
                } else {
                    EXPECT_EQ(screen.s.board().booster, BOOSTER_TYPE::NONE);
                }
            }
        }
    }
}

TEST(BoosterPurchase, OnePurchaseASecondAndNoneForAnUnknownPackage) {
    BarScreen screen(25);
    ASSERT_TRUE(screen.Load());
    GameData& data = screen.data();
    data.SavePlayerCoin(1000);
    data.SaveBeginBombBreaker(0);
    PopupOpener* opener = World::Find("Canvas")->AddComponent<PopupOpener>();
    opener->popupPrefab = "Popups/BeginBooster3Popup";
    auto* popup = opener->OpenPopup()->GetComponent<UIBoosterPopup>();
    // An unknown package is refused before any coins are taken.
    EXPECT_FALSE(popup->BuyButtonClick(3));
    EXPECT_EQ(data.GetPlayerCoin(), 1000);
    // Waits out the one-second limit, so the purchase below cannot be refused for following the
    // last click too closely.
    screen.s.Run(1.05f);
    EXPECT_TRUE(popup->BuyButtonClick(1));
    EXPECT_FALSE(popup->BuyButtonClick(1)) << "within the second";
    // Package 1 costs 150 here, so 1000 becomes 850; a second charge from the repeated click would
    // show as 700.
    EXPECT_EQ(data.GetPlayerCoin(), 850);
    EXPECT_EQ(data.GetBeginBombBreaker(), 3);
    screen.s.Run(1.05f);
    EXPECT_EQ(World::Find("BeginBooster3Popup(Clone)"), nullptr) << "closed after the purchase";
    // The first popup is gone, so its pointer must not be used again; the opener makes a new one.
    popup = opener->OpenPopup()->GetComponent<UIBoosterPopup>();
    EXPECT_TRUE(popup->BuyButtonClick(1));
    EXPECT_EQ(data.GetBeginBombBreaker(), 6) << "a package adds to what is left";
}

// The test sets loaded by hand, and shown counts the requests. Showing does not clear loaded, so a
// second press that shows nothing was stopped by the shop and not by a lack of video.
class FakeVideo : public RewardedVideo {
  public:
    bool loaded = false;
    int shown = 0;
    bool IsRewardedVideoLoaded() const override { return loaded; }
    void ShowRewardAdd() override { ++shown; }
};

TEST(Shop, WatchingAsksTheRewardedVideoOnlyWhenOneIsLoaded) {
    BarScreen screen(25);
    ASSERT_TRUE(screen.Load());
    PopupOpener* opener = World::Find("Canvas")->AddComponent<PopupOpener>();
    opener->popupPrefab = "Popups/ShopPopupPlay";
    GameObject* popup = opener->OpenPopup();
    auto* shop = popup->GetComponent<ShopManager>();
    screen.Frames(1);
    // No video source is set yet: the button cannot be touched, and a direct call is refused with
    // a message in the status text.
    EXPECT_FALSE(shop->watch->GetComponent<UIButton>()->interactable);
    EXPECT_FALSE(shop->WatchVideoForCoinButtonClick());
    EXPECT_EQ(shop->status->GetComponent<UIText>()->text, ShopManager::kNoVideo);

    auto* video = World::Find("Canvas")->AddComponent<FakeVideo>();
    shop->ads = Ref<RewardedVideo>(video);
    // The refused call above may count towards the one-second limit, so time passes before each
    // new attempt.
    screen.s.Run(1.05f);
    EXPECT_FALSE(shop->WatchVideoForCoinButtonClick()) << "loaded nothing yet";
    video->loaded = true;
    screen.s.Run(1.05f);
    EXPECT_TRUE(shop->watch->GetComponent<UIButton>()->interactable);
    screen.Tap(shop->watch.get());
    // The two taps take four frames, about 0.067 seconds, well inside the second.
    screen.Tap(shop->watch.get());
    EXPECT_EQ(video->shown, 1) << "a second press within the second is ignored";
    EXPECT_EQ(shop->status->GetComponent<UIText>()->text, "");
}

TEST(Package, ListsEveryStock) {
    BarScreen screen(25);
    ASSERT_TRUE(screen.Load());
    // Every kind gets a different stock, 2 to 16, so a label wired to the wrong booster shows the
    // wrong number.
    for (int k = 1; k <= 8; ++k) SetBoosterStock(screen.data(), static_cast<BOOSTER_TYPE>(k), k * 2);
    PopupOpener* opener = World::Find("Canvas")->AddComponent<PopupOpener>();
    opener->popupPrefab = "Popups/PackagePopup";
    auto* package = opener->OpenPopup()->GetComponent<Package>();
    package->ShowStocks();
    // Listed in the order of the BOOSTER_TYPE values, each expecting twice its value. Column comes
    // before row, and swapping the two would break the match.
    const std::pair<Ref<GameObject>*, int> texts[] = {
        {&package->singleBreaker, 2},   {&package->colBreaker, 4},     {&package->rowBreaker, 6},
        {&package->rainbowBreaker, 8},  {&package->ovenBreaker, 10},   {&package->beginFiveMoves, 12},
        {&package->beginRainbow, 14},   {&package->beginBombBreaker, 16}};
    for (const auto& [text, stock] : texts)
        EXPECT_EQ((*text)->GetComponent<UIText>()->text, "x" + std::to_string(stock));
}

}  // namespace
}  // namespace crumble::test
