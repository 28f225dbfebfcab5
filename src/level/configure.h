// The game's one configuration component: tuning values of play and economy, run-time flags that carry
// a choice from one screen to the next, the save and preference key names, and the resource path of
// every template, effect and picture the game loads by name. No other code spells a catalogue path.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/single_instance.h"

namespace crumble {

class Configure : public SingleInstance<Configure, InstanceLife::Persistent> {
  public:
    // The first configuration object lives for the whole run (per thread, one world per thread).

    // Tuning values. The defaults below are the shipped balance; data/configure.json (resource
    // "configure") overrides any of them by field name when the first object is created.

    // Animation times, in seconds.
    float swapTime = 0.2f;      // swap and swap-back, gingerbread climb, oven exchange; pause after a climb
    float destroyTime = 0.2f;   // shrink of a destroyed item; protection of a freed caged item
    float dropTime = 0.08f;     // fall time per cell
    float changingTime = 0.5f;  // growth of a breaker before its big explosion
    float hintDelay = 5.0f;     // idle time before a hint

    // Points per destroyed item, multiplied by the cascade number.
    int32_t scoreItem = 20;
    int32_t finishedScoreItem = 40;  // during the end-of-level auto play

    // Coins for winning with one, two or three stars.
    int32_t bonus1Star = 10;
    int32_t bonus2Star = 20;
    int32_t bonus3Star = 30;

    // Boosters in the first and second package of the booster purchase popup.
    int32_t package1Amount = 3;
    int32_t package2Amount = 10;

    // First level whose level popup offers each start booster.
    int32_t beginFiveMovesLevel = 6;
    int32_t beginRainbowLevel = 9;
    int32_t beginBombBreakerLevel = 12;

    // Prices in coins of package 1 and package 2 of each start booster.
    int32_t beginFiveMovesCost1 = 100;
    int32_t beginFiveMovesCost2 = 300;
    int32_t beginRainbowCost1 = 150;
    int32_t beginRainbowCost2 = 450;
    int32_t beginBombBreakerCost1 = 150;
    int32_t beginBombBreakerCost2 = 450;

    int32_t keepPlayingCost = 90;  // continue a lost level with more moves
    int32_t skipLevelCost = 300;   // skip a lost level

    // Prices in coins of package 1 and package 2 of each in-play booster.
    int32_t singleBreakerCost1 = 100;
    int32_t singleBreakerCost2 = 300;
    int32_t rowBreakerCost1 = 120;
    int32_t rowBreakerCost2 = 360;
    int32_t columnBreakerCost1 = 120;
    int32_t columnBreakerCost2 = 360;
    int32_t rainbowBreakerCost1 = 200;
    int32_t rainbowBreakerCost2 = 600;
    int32_t ovenBreakerCost1 = 150;
    int32_t ovenBreakerCost2 = 450;

    int32_t plusMoves = 5;  // moves added by the five-moves start booster
    bool showHint = true;

    // Run-time flags.
    int32_t autoPopup = 0;  // level whose popup the map opens by itself; 0 = none
    bool beginFiveMoves = false;
    bool beginRainbow = false;
    bool beginBombBreaker = false;
    bool touchIsSwallowed = false;  // the tutorial holds the touch

    int32_t maxLevel = 100;
    bool checkSwap = true;         // false: a swap without a match stays
    int32_t encouragingPopup = 4;  // cascade number from which an encouragement shows

    // Lives; life, timer and exitDateTime are reloaded from the preferences.
    int32_t life = 5;
    float timer = 0.0f;  // seconds until the next life comes back; 0 at start, so the life bar loads
    // Local date and time (WallClock::Format) of the last pause, close or life spent; a text that does
    // not parse is the empty time.
    std::string exitDateTime;
    // Set once life, timer and exitDateTime hold this run's values (the life bar loaded them); until
    // then SaveLifeInfo leaves the stored ones alone, so a run that never showed the lives cannot
    // write the defaults over them.
    bool lifeInfoLoaded = false;
    int32_t lifeReloads = 0;  // counts resumes that reloaded the lives, so the life bar credits the time away
    int32_t maxLife = 5;
    int32_t lifeRecoveryHour = 0;
    int32_t lifeRecoveryMinute = 30;
    int32_t lifeRecoverySecond = 0;
    int32_t recoveryCostPerLife = 60;

    // Save file name and save document keys.
    static constexpr std::string_view game_data = "cookie.dat";
    static constexpr std::string_view opened_level = "opened_level";
    static constexpr std::string_view level_statistics = "level_statistics";
    static constexpr std::string_view level_star = "level_star";
    static constexpr std::string_view level_score = "level_score";
    static constexpr std::string_view level_number = "level_number";
    static constexpr std::string_view player_coin = "player_coin";
    static constexpr std::string_view single_breaker = "single_breaker";
    static constexpr std::string_view row_breaker = "row_breaker";
    static constexpr std::string_view column_breaker = "column_breaker";
    static constexpr std::string_view rainbow_breaker = "rainbow_breaker";
    static constexpr std::string_view oven_breaker = "oven_breaker";
    static constexpr std::string_view begin_five_moves = "begin_five_moves";
    static constexpr std::string_view begin_rainbow = "begin_rainbow";
    static constexpr std::string_view begin_bomb_breaker = "begin_bomb_breaker";
    // Preference keys of the lives.
    static constexpr std::string_view exit_date_time = "string_exit_date_time";
    static constexpr std::string_view stringLife = "string_life";
    static constexpr std::string_view stringTimer = "string_timer";

    // Resource catalogue.
    // Board pieces; the border entries are folders a piece name is appended to.
    static constexpr std::string_view NodePrefab() { return "Prefabs/PlayScene/Node"; }
    static constexpr std::string_view LightTilePrefab() { return "Prefabs/PlayScene/TileLayer/LightTile"; }
    static constexpr std::string_view DarkTilePrefab() { return "Prefabs/PlayScene/TileLayer/DarkTile"; }
    static constexpr std::string_view NoneTilePrefab() { return "Prefabs/PlayScene/TileLayer/NoneTile"; }
    static constexpr std::string_view TileBorderTop() { return "Prefabs/PlayScene/TileLayer/Top/"; }
    static constexpr std::string_view TileBorderBottom() { return "Prefabs/PlayScene/TileLayer/Bottom/"; }
    static constexpr std::string_view TileBorderLeft() { return "Prefabs/PlayScene/TileLayer/Left/"; }
    static constexpr std::string_view TileBorderRight() { return "Prefabs/PlayScene/TileLayer/Right/"; }

    // Cookies and their breakers, by colour number 1..6 (blue, green, orange, purple, red, yellow).
    static constexpr std::string_view Cookie1() { return "Prefabs/Cookies/blue"; }
    static constexpr std::string_view Cookie2() { return "Prefabs/Cookies/green"; }
    static constexpr std::string_view Cookie3() { return "Prefabs/Cookies/orange"; }
    static constexpr std::string_view Cookie4() { return "Prefabs/Cookies/purple"; }
    static constexpr std::string_view Cookie5() { return "Prefabs/Cookies/red"; }
    static constexpr std::string_view Cookie6() { return "Prefabs/Cookies/yellow"; }
    static constexpr std::string_view Cookie1ColumnBreaker() { return "Prefabs/Cookies/blue_column_breaker"; }
    static constexpr std::string_view Cookie2ColumnBreaker() {
        return "Prefabs/Cookies/green_column_breaker";
    }
    static constexpr std::string_view Cookie3ColumnBreaker() {
        return "Prefabs/Cookies/orange_column_breaker";
    }
    static constexpr std::string_view Cookie4ColumnBreaker() {
        return "Prefabs/Cookies/purple_column_breaker";
    }
    static constexpr std::string_view Cookie5ColumnBreaker() { return "Prefabs/Cookies/red_column_breaker"; }
    static constexpr std::string_view Cookie6ColumnBreaker() {
        return "Prefabs/Cookies/yellow_column_breaker";
    }
    static constexpr std::string_view Cookie1RowBreaker() { return "Prefabs/Cookies/blue_row_breaker"; }
    static constexpr std::string_view Cookie2RowBreaker() { return "Prefabs/Cookies/green_row_breaker"; }
    static constexpr std::string_view Cookie3RowBreaker() { return "Prefabs/Cookies/orange_row_breaker"; }
    static constexpr std::string_view Cookie4RowBreaker() { return "Prefabs/Cookies/purple_row_breaker"; }
    static constexpr std::string_view Cookie5RowBreaker() { return "Prefabs/Cookies/red_row_breaker"; }
    static constexpr std::string_view Cookie6RowBreaker() { return "Prefabs/Cookies/yellow_row_breaker"; }
    static constexpr std::string_view Cookie1BombBreaker() { return "Prefabs/Cookies/blue_bomb_breaker"; }
    static constexpr std::string_view Cookie2BombBreaker() { return "Prefabs/Cookies/green_bomb_breaker"; }
    static constexpr std::string_view Cookie3BombBreaker() { return "Prefabs/Cookies/orange_bomb_breaker"; }
    static constexpr std::string_view Cookie4BombBreaker() { return "Prefabs/Cookies/purple_bomb_breaker"; }
    static constexpr std::string_view Cookie5BombBreaker() { return "Prefabs/Cookies/red_bomb_breaker"; }
    static constexpr std::string_view Cookie6BombBreaker() { return "Prefabs/Cookies/yellow_bomb_breaker"; }
    static constexpr std::string_view Cookie1XBreaker() { return "Prefabs/Cookies/blue_x_breaker"; }
    static constexpr std::string_view Cookie2XBreaker() { return "Prefabs/Cookies/green_x_breaker"; }
    static constexpr std::string_view Cookie3XBreaker() { return "Prefabs/Cookies/orange_x_breaker"; }
    static constexpr std::string_view Cookie4XBreaker() { return "Prefabs/Cookies/purple_x_breaker"; }
    static constexpr std::string_view Cookie5XBreaker() { return "Prefabs/Cookies/red_x_breaker"; }
    static constexpr std::string_view Cookie6XBreaker() { return "Prefabs/Cookies/yellow_x_breaker"; }

    // Obstacles and collectibles.
    static constexpr std::string_view CookieRainbow() { return "Prefabs/Cookies/rainbow"; }
    static constexpr std::string_view Marshmallow() { return "Prefabs/Items/marshmallow"; }
    static constexpr std::string_view Gingerbread1() { return "Prefabs/Items/gingerbread_1"; }
    static constexpr std::string_view Gingerbread2() { return "Prefabs/Items/gingerbread_2"; }
    static constexpr std::string_view Gingerbread3() { return "Prefabs/Items/gingerbread_3"; }
    static constexpr std::string_view Gingerbread4() { return "Prefabs/Items/gingerbread_4"; }
    static constexpr std::string_view Gingerbread5() { return "Prefabs/Items/gingerbread_5"; }
    static constexpr std::string_view Gingerbread6() { return "Prefabs/Items/gingerbread_6"; }
    static constexpr std::string_view GingerbreadGeneric() { return "Prefabs/Items/gingerbread_generic"; }
    static constexpr std::string_view Chocolate1() { return "Prefabs/Items/chocolate_1"; }
    static constexpr std::string_view Chocolate2() { return "Prefabs/Items/chocolate_2"; }
    static constexpr std::string_view Chocolate3() { return "Prefabs/Items/chocolate_3"; }
    static constexpr std::string_view Chocolate4() { return "Prefabs/Items/chocolate_4"; }
    static constexpr std::string_view Chocolate5() { return "Prefabs/Items/chocolate_5"; }
    static constexpr std::string_view Chocolate6() { return "Prefabs/Items/chocolate_6"; }
    static constexpr std::string_view RockCandy1() { return "Prefabs/Items/rock_candy_1"; }
    static constexpr std::string_view RockCandy2() { return "Prefabs/Items/rock_candy_2"; }
    static constexpr std::string_view RockCandy3() { return "Prefabs/Items/rock_candy_3"; }
    static constexpr std::string_view RockCandy4() { return "Prefabs/Items/rock_candy_4"; }
    static constexpr std::string_view RockCandy5() { return "Prefabs/Items/rock_candy_5"; }
    static constexpr std::string_view RockCandy6() { return "Prefabs/Items/rock_candy_6"; }
    static constexpr std::string_view RockCandyGeneric() { return "Prefabs/Items/rock_candy_generic"; }
    static constexpr std::string_view Collectible1() { return "Prefabs/Items/collectible_1"; }
    static constexpr std::string_view Collectible2() { return "Prefabs/Items/collectible_2"; }
    static constexpr std::string_view Collectible3() { return "Prefabs/Items/collectible_3"; }
    static constexpr std::string_view Collectible4() { return "Prefabs/Items/collectible_4"; }
    static constexpr std::string_view Collectible5() { return "Prefabs/Items/collectible_5"; }
    static constexpr std::string_view Collectible6() { return "Prefabs/Items/collectible_6"; }
    static constexpr std::string_view Collectible7() { return "Prefabs/Items/collectible_7"; }
    static constexpr std::string_view Collectible8() { return "Prefabs/Items/collectible_8"; }
    static constexpr std::string_view Collectible9() { return "Prefabs/Items/collectible_9"; }
    static constexpr std::string_view Collectible10() { return "Prefabs/Items/collectible_10"; }
    static constexpr std::string_view Collectible11() { return "Prefabs/Items/collectible_11"; }
    static constexpr std::string_view Collectible12() { return "Prefabs/Items/collectible_12"; }
    static constexpr std::string_view Collectible13() { return "Prefabs/Items/collectible_13"; }
    static constexpr std::string_view Collectible14() { return "Prefabs/Items/collectible_14"; }
    static constexpr std::string_view Collectible15() { return "Prefabs/Items/collectible_15"; }
    static constexpr std::string_view Collectible16() { return "Prefabs/Items/collectible_16"; }
    static constexpr std::string_view Collectible17() { return "Prefabs/Items/collectible_17"; }
    static constexpr std::string_view Collectible18() { return "Prefabs/Items/collectible_18"; }
    static constexpr std::string_view Collectible19() { return "Prefabs/Items/collectible_19"; }
    static constexpr std::string_view Collectible20() { return "Prefabs/Items/collectible_20"; }
    static constexpr std::string_view CollectibleBox() { return "Prefabs/Items/collectible_box"; }

    // Effects and animations.
    static constexpr std::string_view BlueCookieExplosion() { return "Effects/Cookie Explosion (Blue)"; }
    static constexpr std::string_view GreenCookieExplosion() { return "Effects/Cookie Explosion (Green)"; }
    static constexpr std::string_view OrangeCookieExplosion() { return "Effects/Cookie Explosion (Orange)"; }
    static constexpr std::string_view PurpleCookieExplosion() { return "Effects/Cookie Explosion (Purple)"; }
    static constexpr std::string_view RedCookieExplosion() { return "Effects/Cookie Explosion (Red)"; }
    static constexpr std::string_view YellowCookieExplosion() { return "Effects/Cookie Explosion (Yellow)"; }
    static constexpr std::string_view BreakerExplosion1() { return "Effects/Explosion (Blue)"; }
    static constexpr std::string_view BreakerExplosion2() { return "Effects/Explosion (Green)"; }
    static constexpr std::string_view BreakerExplosion3() { return "Effects/Explosion (Orange)"; }
    static constexpr std::string_view BreakerExplosion4() { return "Effects/Explosion (Purple)"; }
    static constexpr std::string_view BreakerExplosion5() { return "Effects/Explosion (Red)"; }
    static constexpr std::string_view BreakerExplosion6() { return "Effects/Explosion (Yellow)"; }
    static constexpr std::string_view ColRowBreaker1() { return "Effects/Striped (Blue)"; }
    static constexpr std::string_view ColRowBreaker2() { return "Effects/Striped (Green)"; }
    static constexpr std::string_view ColRowBreaker3() { return "Effects/Striped (Orange)"; }
    static constexpr std::string_view ColRowBreaker4() { return "Effects/Striped (Purple)"; }
    static constexpr std::string_view ColRowBreaker5() { return "Effects/Striped (Red)"; }
    static constexpr std::string_view ColRowBreaker6() { return "Effects/Striped (Yellow)"; }
    static constexpr std::string_view ColumnBreakerAnimation1() { return "StripeAnim/StripeAnim1"; }
    static constexpr std::string_view ColumnBreakerAnimation2() { return "StripeAnim/StripeAnim2"; }
    static constexpr std::string_view ColumnBreakerAnimation3() { return "StripeAnim/StripeAnim3"; }
    static constexpr std::string_view ColumnBreakerAnimation4() { return "StripeAnim/StripeAnim4"; }
    static constexpr std::string_view ColumnBreakerAnimation5() { return "StripeAnim/StripeAnim5"; }
    static constexpr std::string_view ColumnBreakerAnimation6() { return "StripeAnim/StripeAnim6"; }
    static constexpr std::string_view BigColumnBreakerAnimation1() { return "StripeAnim/BigStripeAnim1"; }
    static constexpr std::string_view BigColumnBreakerAnimation2() { return "StripeAnim/BigStripeAnim2"; }
    static constexpr std::string_view BigColumnBreakerAnimation3() { return "StripeAnim/BigStripeAnim3"; }
    static constexpr std::string_view BigColumnBreakerAnimation4() { return "StripeAnim/BigStripeAnim4"; }
    static constexpr std::string_view BigColumnBreakerAnimation5() { return "StripeAnim/BigStripeAnim5"; }
    static constexpr std::string_view BigColumnBreakerAnimation6() { return "StripeAnim/BigStripeAnim6"; }

    // Target icons without a colour.
    static constexpr std::string_view ColumnRowBreaker() { return "Prefabs/Items/column_row_breaker"; }
    static constexpr std::string_view GenericBombBreaker() { return "Prefabs/Items/generic_bomb_breaker"; }
    static constexpr std::string_view GenericXBreaker() { return "Prefabs/Items/generic_x_breaker"; }

    // Further effects.
    static constexpr std::string_view RainbowExplosion() { return "Effects/Rainbow"; }
    static constexpr std::string_view RingExplosion() { return "Effects/Moves Ring"; }
    static constexpr std::string_view MarshmallowExplosion() { return "Effects/Marshmallow Explosion"; }
    static constexpr std::string_view ChocolateExplosion() { return "Effects/Chocolate Explosion"; }
    static constexpr std::string_view BoosterActive() { return "Effects/Booster Active"; }

    // Layers.
    static constexpr std::string_view Waffle1() { return "Prefabs/Items/waffle_1"; }
    static constexpr std::string_view Waffle2() { return "Prefabs/Items/waffle_2"; }
    static constexpr std::string_view Waffle3() { return "Prefabs/Items/waffle_3"; }
    static constexpr std::string_view Cage1() { return "Prefabs/Items/cage_1"; }

    // Stars, mask, tutorial steps, loading image.
    static constexpr std::string_view StarGold() { return "Prefabs/PlayScene/UI/StarGold"; }
    static constexpr std::string_view ProgressGoldStar() { return "Prefabs/PlayScene/UI/StarGold"; }
    static constexpr std::string_view Mask() { return "Prefabs/PlayScene/Mask"; }
    static constexpr std::string_view Level1Step1() { return "Prefabs/PlayScene/Help/Level1Step1"; }
    static constexpr std::string_view Level1Step2() { return "Prefabs/PlayScene/Help/Level1Step2"; }
    static constexpr std::string_view Level1Step3() { return "Prefabs/PlayScene/Help/Level1Step3"; }
    static constexpr std::string_view Level2Step1() { return "Prefabs/PlayScene/Help/Level2Step1"; }
    static constexpr std::string_view Level2Step2() { return "Prefabs/PlayScene/Help/Level2Step2"; }
    static constexpr std::string_view Level2Step3() { return "Prefabs/PlayScene/Help/Level2Step3"; }
    static constexpr std::string_view Level3Step1() { return "Prefabs/PlayScene/Help/Level3Step1"; }
    static constexpr std::string_view Level3Step2() { return "Prefabs/PlayScene/Help/Level3Step2"; }
    static constexpr std::string_view Level3Step3() { return "Prefabs/PlayScene/Help/Level3Step3"; }
    static constexpr std::string_view Level3Step4() { return "Prefabs/PlayScene/Help/Level3Step4"; }
    static constexpr std::string_view Level3Step5() { return "Prefabs/PlayScene/Help/Level3Step5"; }
    static constexpr std::string_view Level4Step1() { return "Prefabs/PlayScene/Help/Level4Step1"; }
    static constexpr std::string_view Level4Step2() { return "Prefabs/PlayScene/Help/Level4Step2"; }
    static constexpr std::string_view Level4Step3() { return "Prefabs/PlayScene/Help/Level4Step3"; }
    static constexpr std::string_view Level5Step1() { return "Prefabs/PlayScene/Help/Level5Step1"; }
    static constexpr std::string_view Level5Step2() { return "Prefabs/PlayScene/Help/Level5Step2"; }
    static constexpr std::string_view LoadingImage() { return "Prefabs/MapScene/Loading Image"; }
    static constexpr std::string_view StarExplode() { return "Effects/StarExplode"; }
    // Win-popup cake picture: "Cakes/" + name (e.g. "cake_3_4"); an empty name gives the folder.
    static std::string Cake(std::string_view name);

    // Every no-argument accessor above by name, in catalogue order (Cake is the 145th entry).
    struct CatalogueEntry {
        std::string_view name;
        std::string_view (*path)();
    };
    static const std::array<CatalogueEntry, 144>& Catalogue();

    // Applies a tuning document (a JSON object of field name -> value) to this object. Unknown names,
    // wrong types and out-of-range values keep the current value; each problem is logged and returned.
    // A text nested deeper than kMaxJsonDepth keeps every value.
    std::vector<std::string> ApplyTuning(std::string_view jsonText, std::string_view source = "configure");

    // The values a numeric tuning field may take (data/README.md lists them); true and false, and
    // any text, for the others.
    struct TuningRange {
        std::string_view name;
        double minimum = 0;
        double maximum = 0;
        bool whole = true;  // an integer field; else seconds
    };
    static std::vector<TuningRange> TuningRanges();

    // The instance, or the shipped defaults when this world has none, so code that reads a tuning
    // value always reads the same default.
    static Configure& Current();

    // Stores timer, life and the exit time under their preference keys (nothing before the lives
    // were loaded). The exit time is now while a life bar counts down; without one it is the moment
    // the time was last credited, so time spent off the map is not lost at a close.
    void SaveLifeInfo();
    // Reads life, timer and exitDateTime back from the preferences (missing keys: full lives, no
    // countdown, the empty time).
    void LoadLifeInfo();

    // Pause saves the lives; resume reloads them when a life bar is up, which then credits the time
    // away. Quit saves them.
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

  protected:
    void Awake() override;
};

}  // namespace crumble
