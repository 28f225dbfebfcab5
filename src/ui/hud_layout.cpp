#include "ui/hud_layout.h"

#include <string>

#include "level/configure.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "ui/hud_anchor.h"
#include "ui/hud_widgets.h"
#include "ui/ui_target.h"
#include "ui/ui_top.h"

namespace crumble {

namespace {

// The layout is drawn on a 720 x 300 strip at the top of the reference screen; design points are
// given from its top-left corner, y down, as in the art.
constexpr float kDesignWidth = 720.0f;
constexpr float kStripHeight = 300.0f;
constexpr float kBarHeight = 200.0f;  // the picture behind the bar
constexpr float kSlotSpacing = 110.0f;
constexpr float kSlotRowY = 212.0f;  // the centre of the target slots' row
// The lowest part of the strip: a slot's tick, 30 below its centre and 46 tall.
constexpr float kStripContentBottom = kSlotRowY + 30.0f + 23.0f;
constexpr float kReferenceHeight = 1280.0f;  // the canvas's reference screen
// On a screen held sideways the same parts stack in a panel beside the board.
constexpr float kPanelWidth = 440.0f;
constexpr float kPanelHeight = 410.0f;
constexpr float kPanelBarHeight = 290.0f;

constexpr Color kCaption = Color::Hex(0xffe2b8);
constexpr Color kValue = Color::Hex(0xffffff);
constexpr Color kBadgeCaption = Color::Hex(0x8a4a22);
constexpr Color kBadgeValue = Color::Hex(0x5a2d12);

// A child of the strip, centred on a design point.
UIRect OnStrip(float x, float y, float width, float height) {
    UIRect r;
    r.anchorMin = r.anchorMax = Vec2{0.5f, 1.0f};
    r.position = Vec2{x - kDesignWidth * 0.5f, -y};
    r.size = Vec2{width, height};
    return r;
}

// A child placed from its parent's centre (y up).
UIRect Centred(float x, float y, float width, float height) {
    UIRect r;
    r.position = Vec2{x, y};
    r.size = Vec2{width, height};
    return r;
}

// Full width along the top of the parent.
UIRect TopStretch(float height) {
    UIRect r;
    r.anchorMin = Vec2{0.0f, 1.0f};
    r.anchorMax = Vec2{1.0f, 1.0f};
    r.pivot = Vec2{0.5f, 1.0f};
    r.size = Vec2{0.0f, height};
    return r;
}

GameObject* Label(GameObject* parent, std::string name, const UIRect& rect, std::string text, int fontSize,
                  Color color, TextAlignment alignment = TextAlignment::MiddleCenter) {
    GameObject* obj = MakeUIObject(parent, std::move(name), rect);
    AddText(obj, std::move(text), fontSize, color, alignment);
    return obj;
}

GameObject* Picture(GameObject* parent, std::string name, const UIRect& rect, std::string_view sprite) {
    GameObject* obj = MakeUIObject(parent, std::move(name), rect);
    AddImage(obj, sprite);
    return obj;
}

// A world object that stays under a UI object.
GameObject* Anchor(World& world, std::string name, GameObject* follow) {
    GameObject* obj = world.CreateObject(std::move(name));
    auto* anchor = obj->AddComponent<HudWorldAnchor>();
    anchor->follow = Ref<GameObject>(follow);
    anchor->Follow();
    return obj;
}

// A picture of the bar drawn in the world under a UI rectangle, below the board's effects and flying
// pieces: the canvas draws after every world sprite, so a canvas picture would hide them.
GameObject* WorldPicture(World& world, std::string name, GameObject* follow, std::string_view sprite,
                         int order) {
    GameObject* obj = world.CreateObject(std::move(name));
    auto* renderer = obj->AddComponent<SpriteRenderer>();
    renderer->sprite = Resources::LoadSprite(sprite);
    renderer->sortingOrder = order;  // on the default layer: over the backdrop, under the board's layers
    auto* anchor = obj->AddComponent<HudWorldAnchor>();
    anchor->follow = Ref<GameObject>(follow);
    anchor->coverRect = true;
    anchor->Follow();
    return obj;
}

GameObject* BuildTopBar(UITop& top, GameObject* strip, HudFitWidth& fit) {
    // The badge's picture is in the world, so the move ring shows over it (and under the number).
    auto place = [&fit](GameObject* obj, Vec2 upright, Vec2 side) {
        fit.places.push_back({Ref<GameObject>(obj), upright, side});
        return obj;
    };
    GameObject* badge =
        place(MakeUIObject(strip, "Moves Badge", OnStrip(100, 94, 156, 156)), {100, 94}, {95, 95});
    WorldPicture(strip->world(), "Moves Badge Picture", badge, "ui/moves_badge", 51);
    Label(badge, "Moves Caption", Centred(0, 32, 120, 30), "Moves", 28, kBadgeCaption);
    top.movesText = Ref<GameObject>(Label(badge, "MovesText", Centred(0, -8, 136, 66), "0", 56, kBadgeValue));

    place(Label(strip, "Level Caption", OnStrip(250, 38, 100, 40), "Level", 28, kCaption,
                TextAlignment::MiddleLeft),
          {250, 38}, {250, 52});
    top.levelText = Ref<GameObject>(
        place(Label(strip, "LevelText", OnStrip(334, 38, 100, 40), "", 30, kValue, TextAlignment::MiddleLeft),
              {334, 38}, {334, 52}));
    place(Label(strip, "Score Caption", OnStrip(420, 38, 100, 40), "Score", 28, kCaption,
                TextAlignment::MiddleRight),
          {420, 38}, {220, 112});
    top.scoreText = Ref<GameObject>(place(
        Label(strip, "ScoreText", OnStrip(550, 38, 140, 40), "0", 32, kValue, TextAlignment::MiddleLeft),
        {550, 38}, {350, 112}));

    GameObject* frame =
        place(Picture(strip, "Progress Frame", OnStrip(410, 94, 400, 46), "ui/progress_bar_frame"), {410, 94},
              {220, 200});
    frame->GetComponent<UIImage>()->preserveAspect = false;
    constexpr float kFillWidth = 386.0f;
    GameObject* fill = Picture(frame, "Progress", Centred(0, 0, kFillWidth, 31), "ui/progress_bar_fill");
    auto* bar = fill->GetComponent<UIImage>();
    bar->preserveAspect = false;
    bar->type = ImageType::Filled;
    bar->fillMethod = FillMethod::Horizontal;
    bar->fillOrigin = 0;
    bar->fillAmount = 0.0f;
    top.progess = Ref<GameObject>(fill);
    // Each mark sits where the bar's fill reaches that star's score.
    const float marks[3] = {top.progress1, top.progress2, top.progress3};
    Ref<GameObject>* stars[3] = {&top.progressStar1, &top.progressStar2, &top.progressStar3};
    for (int k = 0; k < 3; ++k) {
        const float x = -kFillWidth * 0.5f + kFillWidth * marks[k];
        *stars[k] = Ref<GameObject>(
            Picture(frame, "Star " + std::to_string(k + 1), Centred(x, 2, 52, 52), "ui/star_empty"));
    }
    // Right of the bar when upright; below the target slots in the panel beside the board.
    GameObject* settings = place(Picture(strip, "Settings Button", OnStrip(672, 94, 88, 88), "ui/settings"),
                                 {672, 94}, {70, 470});
    settings->GetComponent<UIImage>()->raycastTarget = true;
    settings->AddComponent<UIButton>();
    return settings;
}

void BuildTargetSlots(UITarget& targets, GameObject* row) {
    Ref<GameObject>* icons[4] = {&targets.target1, &targets.target2, &targets.target3, &targets.target4};
    Ref<GameObject>* amounts[4] = {&targets.target1Amount, &targets.target2Amount, &targets.target3Amount,
                                   &targets.target4Amount};
    Ref<GameObject>* ticks[4] = {&targets.target1Tick, &targets.target2Tick, &targets.target3Tick,
                                 &targets.target4Tick};
    for (int k = 0; k < 4; ++k) {
        const std::string n = std::to_string(k + 1);
        const float x = (static_cast<float>(k) - 1.5f) * kSlotSpacing;
        // The slot's card is in the world too, so a collected piece shows until it reaches the icon.
        GameObject* slot = MakeUIObject(row, "Slot " + n, Centred(x, 0, 96, 96));
        WorldPicture(row->world(), "Slot " + n + " Picture", slot, "ui/target_slot", 52);
        // The configured picture, kept when a target names no known colour.
        *icons[k] = Ref<GameObject>(Picture(slot, "Icon " + n, Centred(0, 4, 70, 70), Configure::Cookie1()));
        GameObject* amount = Picture(slot, "Amount " + n, Centred(30, -30, 46, 46), "ui/badge");
        AddText(amount, "0", 28, kValue);
        *amounts[k] = Ref<GameObject>(amount);
        GameObject* tick = Picture(slot, "Tick " + n, Centred(30, -30, 46, 46), "ui/tick");
        tick->SetActive(false);
        *ticks[k] = Ref<GameObject>(tick);
    }
    targets.slotSpacing = kSlotSpacing;
}

HudShape PlayHudShape() {
    HudShape shape;
    shape.designWidth = kDesignWidth;
    // The board is framed below the strip's share of the reference screen; on wide windows the strip
    // keeps to that share instead of growing over the board.
    shape.designHeight = kStripHeight;
    shape.screenShare = kStripHeight / kReferenceHeight;
    shape.panelWidth = kPanelWidth;
    shape.panelHeight = kPanelHeight;
    return shape;
}

}  // namespace

HudCover PlayHudCover(float screenWidth, float screenHeight) {
    HudCover cover;
    bool sideways = false;
    const float scale = PlayHudShape().ScaleFor(Vec2{screenWidth, screenHeight}, sideways);
    if (scale <= 0.0f) return cover;
    // The panel's parts reach across its whole width (the slots' row spans it).
    if (sideways) {
        cover.left = kPanelWidth * scale / screenWidth;
    } else {
        cover.top = kStripContentBottom * scale / screenHeight;
    }
    return cover;
}

PlayHud BuildPlayHud(World& world, GameObject* canvas) {
    PlayHud hud;
    GameObject* top = MakeUIObject(canvas, "UITop", TopStretch(kStripHeight));
    GameObject* barArea = MakeUIObject(top, "Top Bar Area", TopStretch(kBarHeight));

    // The strip is sized by the screen's shorter side, kept on the screen and above the board; on a
    // screen held sideways it becomes a panel beside the board.
    UIRect stripRect;
    stripRect.anchorMin = stripRect.anchorMax = stripRect.pivot = Vec2{0.5f, 1.0f};
    stripRect.size = Vec2{kDesignWidth, kStripHeight};
    GameObject* strip = MakeUIObject(top, "HUD Strip", stripRect);
    auto* fit = strip->AddComponent<HudFitWidth>();
    static_cast<HudShape&>(*fit) = PlayHudShape();
    fit->band = Ref<GameObject>(barArea);
    fit->bandHeight = kBarHeight;
    fit->panelBandHeight = kPanelBarHeight;

    hud.top = top->AddComponent<UITop>();
    hud.settingsButton = BuildTopBar(*hud.top, strip, *fit);

    GameObject* row =
        MakeUIObject(strip, "UITarget", OnStrip(kDesignWidth * 0.5f, kSlotRowY, 4 * kSlotSpacing, 100));
    fit->places.push_back(
        {Ref<GameObject>(row), {kDesignWidth * 0.5f, kSlotRowY}, {kPanelWidth * 0.5f, 350}});
    hud.targets = row->AddComponent<UITarget>();
    BuildTargetSlots(*hud.targets, row);

    WorldPicture(world, "Top Bar", barArea, "ui/top_bar", 50);

    Ref<GameObject>* icons[4] = {&hud.targets->target1, &hud.targets->target2, &hud.targets->target3,
                                 &hud.targets->target4};
    for (int k = 0; k < 4; ++k) {
        hud.slots[static_cast<std::size_t>(k)] =
            Anchor(world, "Target " + std::to_string(k + 1), icons[k]->get());
    }
    return hud;
}

}  // namespace crumble
