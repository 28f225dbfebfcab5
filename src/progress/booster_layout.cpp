/*
 * Builds the booster bar and its popups in code, as trees of UI objects whose buttons call the
 * components that do the work. BuildBoosterBar makes the slots, hands them to Booster and attaches
 * a BoosterBarFit, which works out the bar's place and scale again before drawing. The popups take
 * another path: RegisterBoosterPopupTemplates files a builder under each template path, and the
 * bar's openers ask for the same popups by the part after the slash. Small helpers shared by all
 * of them make the pictures, labels, buttons and panels, with positions counted in design pixels
 * from the parent's centre, y upwards.
 */
#include "progress/booster_layout.h"

#include <algorithm>
#include <string>

#include "board/board.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "progress/booster.h"
#include "progress/booster_catalog.h"
#include "progress/package.h"
#include "progress/shop_manager.h"
#include "progress/ui_booster_popup.h"

namespace crumble {

namespace {

// One slot of the bar in design pixels (a design pixel is a screen pixel at 720 across the shorter
// side, as the top bar counts them).
constexpr float kSlotPitch = 136.0f;
// Four less than the pitch, which leaves a gap of 4 design pixels between neighbours.
constexpr float kSlotSize = 132.0f;
// Comes to 680, so the whole bar fits across a shorter side of 720 at scale 1.
constexpr float kBarLength = kSlotPitch * 5.0f;
constexpr float kBarDepth = 150.0f;  // the slot and its badge hanging below it

constexpr Color kValue = Color::Hex(0xffffff);
constexpr Color kTitle = Color::Hex(0xffffff);
constexpr Color kBody = Color::Hex(0x5a2d12);
constexpr Color kLocked = Color::Hex(0x8c7a6b, 0.85f);
constexpr Color kArmed = Color::Hex(0xffd84a, 0.95f);

UIRect Centred(float x, float y, float width, float height) {
    UIRect r;
    r.position = Vec2{x, y};
    r.size = Vec2{width, height};
    return r;
}

// Pictures do not take touches unless asked to, so an icon or badge laid over a button does not
// claim the press meant for it.
UIImage* Image(GameObject* obj, std::string_view sprite, bool touchable = false) {
    auto* image = obj->AddComponent<UIImage>();
    image->sprite = Resources::LoadSprite(sprite);
    image->preserveAspect = true;
    image->raycastTarget = touchable;
    return image;
}

GameObject* Picture(GameObject* parent, std::string name, const UIRect& box, std::string_view sprite) {
    GameObject* obj = MakeUIObject(parent, std::move(name), box);
    Image(obj, sprite);
    return obj;
}

GameObject* Label(GameObject* parent, std::string name, const UIRect& box, std::string text, int size, Color color) {
    GameObject* obj = MakeUIObject(parent, std::move(name), box);
    auto* label = obj->AddComponent<UIText>();
    label->text = std::move(text);
    label->fontSize = size;
    label->color = color;
    return obj;
}

// A picture that takes presses and runs `action`.
UIButton* Button(GameObject* obj, std::string_view sprite, std::function<void()> action) {
    // A button's picture is stretched to its box, so that a 420 by 120 button is filled whatever
    // the shape of its sprite.
    Image(obj, sprite, true)->preserveAspect = false;
    auto* button = obj->AddComponent<UIButton>();
    button->AddListener(std::move(action));
    return button;
}

// Places the bar where the board leaves room, sized by the screen's shorter side.
class BoosterBarFit : public Component {
  public:
    Ref<Board> board;
    std::array<Ref<GameObject>, 5> slots;

    // Measures the free strip next to the board and centres the bar in it. It runs once from
    // BuildBoosterBar, again at the start and then before drawing, so the bar follows a change of
    // screen size, camera or level. While something it needs is missing it leaves the bar as it
    // is, and a later call places it.
    void Fit() {
        const Canvas* canvas = nullptr;
        for (GameObject* g = gameObject()->parent(); g && !canvas; g = g->parent())
            canvas = g->GetComponent<Canvas>();
        auto* rt = gameObject()->GetComponent<RectTransform>();
        Camera* camera = Camera::main();
        const LevelLoader* level = LevelLoader::instance;
        if (!canvas || !rt || !camera || !board || !level) return;
        const Vec2 view = canvas->size();
        const float pixels = canvas->scaleFactor();
        // Both sizes and the pixel factor are divided by or scaled with below, so an empty canvas
        // has to stop here.
        if (view.x <= 0.0f || view.y <= 0.0f || pixels <= 0.0f) return;
        // The board's frame on the screen, with its border.
        const float half = Board::NodeSize() * 0.5f + 0.35f;
        // Takes the centre of the last cell and moves half a cell plus the border to the right and
        // down. A level of 9 rows and 9 columns asks for node (8, 8); the max keeps a level with
        // no rows or columns at node (0, 0) instead of -1.
        const Vec3 bottomRight =
            board->NodeLocalPosition(std::max(level->row, 1) - 1, std::max(level->column, 1) - 1) +
            Vec3{half, -half, 0.0f};
        const Vec3 corner = camera->WorldToScreenPoint(bottomRight);
        const float unit = std::min(view.x, view.y) / 720.0f;
        const bool upright = view.x <= view.y;
        float scale = unit;
        Vec2 centre{};
        if (upright) {
            // The corner is in screen pixels, so dividing by the canvas factor brings it to the
            // units of `view`. On a 720 by 1280 view with the corner 200 units up, the limits are
            // 1, 0.96 * 720 / 680 = 1.016 and 0.8 * 200 / 150 = 1.067, so the scale is 1 and the
            // centre (360, 100). A board reaching past the bottom edge leaves room 0 and shrinks
            // the bar to nothing.
            const float room = std::max(corner.y / pixels, 0.0f);
            scale = std::min({unit, 0.96f * view.x / kBarLength, 0.8f * room / kBarDepth});
            centre = Vec2{view.x * 0.5f, room * 0.5f};
        } else {
            // The bar stands on end here, so the room limits its depth and the view's height its
            // length. On a 1280 by 720 view with the corner at x = 1000 the room is 280, the
            // limits are 1, 1.493 and 0.953, and the bar is centred at (1140, 360) with scale
            // 0.953.
            const float room = std::max(view.x - corner.x / pixels, 0.0f);
            scale = std::min({unit, 0.8f * room / kBarDepth, 0.9f * view.y / kBarLength});
            centre = Vec2{view.x - room * 0.5f, view.y * 0.5f};
        }
        const Vec2 size = upright ? Vec2{kBarLength, kBarDepth} : Vec2{kBarDepth, kBarLength};
        // Position and size are written only when they differ, since this runs for every draw.
        // Zero anchors make `centre` count from the canvas's lower left corner, and checking
        // anchorMin alone is enough because both anchors are set together.
        if (rt->anchorMin != Vec2{} || rt->sizeDelta != size) {
            rt->anchorMin = rt->anchorMax = Vec2{};
            rt->sizeDelta = size;
        }
        if (rt->anchoredPosition() != centre) rt->SetAnchoredPosition(centre);
        gameObject()->SetLocalScale(Vec3{scale, scale, 1.0f});
        for (size_t k = 0; k < slots.size(); ++k) {
            auto* srt = slots[k] ? slots[k]->GetComponent<RectTransform>() : nullptr;
            if (!srt) continue;
            // Slot 2 is the middle one, so the five offsets are -272, -136, 0, 136 and 272. On a
            // wide screen the sign is turned, which puts slot 0 at the top; on an upright one the
            // slots sit 8 higher to leave space for the badges below.
            const float along = (static_cast<float>(k) - 2.0f) * kSlotPitch;
            const Vec2 at = upright ? Vec2{along, 8.0f} : Vec2{0.0f, -along};
            if (srt->anchoredPosition() != at) srt->SetAnchoredPosition(at);
        }
    }

  protected:
    void Start() override { Fit(); }
    void BeforeDraw() override { Fit(); }
};

// Full-screen root of a popup: a dimmed backdrop that swallows touches meant for the board.
GameObject* PopupRoot(World& world, std::string name) {
    GameObject* root = world.CreateObject(std::move(name));
    root->AddComponent<RectTransform>()->StretchToParent();
    GameObject* dim = world.CreateObject("Backdrop", root);
    dim->AddComponent<RectTransform>()->StretchToParent();
    auto* image = Image(dim, "ui/background_play", true);
    image->preserveAspect = false;
    image->color = Color::Hex(0x000000, 0.55f);
    return root;
}

// Returns the panel, not the root, so callers lay out their content around the panel's centre. The
// ribbon hangs on the top edge: a height of 640 puts it at y = 310.
GameObject* Panel(GameObject* root, std::string_view title, float height) {
    GameObject* panel = Picture(root, "Panel", Centred(0, 0, 600, height), "ui/panel");
    panel->GetComponent<UIImage>()->preserveAspect = false;
    GameObject* ribbon = Picture(panel, "Ribbon", Centred(0, height * 0.5f - 10, 520, 120), "ui/panel_ribbon");
    Label(ribbon, "Title", Centred(0, 8, 460, 60), std::string(title), 40, kTitle);
    return panel;
}

// The corner close button; `dismiss` runs before the popup closes itself.
void CloseButton(GameObject* panel, float height, std::function<void()> dismiss) {
    GameObject* close = MakeUIObject(panel, "Close", Centred(262, height * 0.5f - 30, 96, 96));
    // The panel has to be a direct child of the popup's root, because the ClosablePopup to close
    // is looked up on the panel's parent. The lookup waits until the button is pressed.
    GameObject* self = panel->parent();
    Button(close, "ui/close", [self, dismiss = std::move(dismiss)] {
        if (dismiss) dismiss();
        if (auto* popup = self->GetComponent<ClosablePopup>()) popup->Close();
    });
}

// `type` has to be one of the eight stocked kinds, as the result of BoosterInfo is used without a
// null check. The root is named after the part of the template path behind the slash, such as
// "SingleBoosterPopup".
GameObject* BuildPurchasePopup(World& world, BOOSTER_TYPE type) {
    const BoosterKindInfo& info = *BoosterInfo(type);
    const std::string path(info.popupTemplate);
    GameObject* root = PopupRoot(world, path.substr(path.find('/') + 1));
    auto* popup = root->AddComponent<UIBoosterPopup>();
    popup->booster = type;
    constexpr float kHeight = 640.0f;
    GameObject* panel = Panel(root, info.label, kHeight);
    Picture(panel, "Icon", Centred(0, 130, 150, 150), info.picture);
    CloseButton(panel, kHeight, [popup] { popup->CloseButtonClick(); });
    const Configure& config = Configure::Current();
    // Points at the popup's two label fields, so that the loop can fill them by package number:
    // package 1 goes to entry 0, package 2 to entry 1.
    Ref<GameObject>* costs[2] = {&popup->cost1, &popup->cost2};
    for (int package = 1; package <= 2; ++package) {
        const float y = package == 1 ? -20.0f : -170.0f;
        const int amount = package == 1 ? config.package1Amount : config.package2Amount;
        GameObject* buy = MakeUIObject(panel, "Buy " + std::to_string(package), Centred(0, y, 420, 120));
        // The package number is captured by value, since the loop variable is long gone when the
        // button is pressed.
        Button(buy, package == 1 ? "ui/button_orange" : "ui/button_blue",
               [popup, package] { popup->BuyButtonClick(package); });
        Label(buy, "Amount", Centred(-110, 6, 180, 60), "x" + std::to_string(amount), 40, kValue);
        Picture(buy, "Coin", Centred(40, 6, 56, 56), "ui/coin");
        *costs[package - 1] =
            Ref<GameObject>(Label(buy, "Cost", Centred(130, 6, 150, 60), "", 40, kValue));
    }
    // Has to follow the loop: the cost labels are created empty, and before it the popup holds no
    // reference to them.
    popup->ShowPrices();
    return root;
}

GameObject* BuildShopPopup(World& world) {
    GameObject* root = PopupRoot(world, "ShopPopupPlay");
    auto* shop = root->AddComponent<ShopManager>();
    constexpr float kHeight = 560.0f;
    GameObject* panel = Panel(root, "Shop", kHeight);
    CloseButton(panel, kHeight, [shop] { shop->CloseButtonClick(); });
    Picture(panel, "Coin", Centred(0, 110, 110, 110), "ui/coin");
    Label(panel, "Offer", Centred(0, 20, 520, 60), "Watch a video for 100 coins", 30, kBody);
    GameObject* watch = MakeUIObject(panel, "Watch", Centred(0, -90, 300, 110));
    Button(watch, "ui/button_blue", [shop] { shop->WatchVideoForCoinButtonClick(); });
    Label(watch, "Caption", Centred(0, 6, 260, 60), "Watch", 40, kValue);
    // ShopManager receives the watch button and the status line, which starts out empty, so that
    // it can change them while the popup is open.
    shop->watch = Ref<GameObject>(watch);
    shop->status = Ref<GameObject>(Label(panel, "Status", Centred(0, -185, 520, 50), "", 26, kBody));
    return root;
}

GameObject* BuildPackagePopup(World& world) {
    GameObject* root = PopupRoot(world, "PackagePopup");
    auto* package = root->AddComponent<Package>();
    constexpr float kHeight = 760.0f;
    GameObject* panel = Panel(root, "My Boosters", kHeight);
    CloseButton(panel, kHeight, [package] { package->ButtonClickAudio(); });
    // Listed by the kinds' numbers, so the column breaker comes before the row breaker. The loop
    // pairs entry k with kind k + 1, and a swapped entry would show one booster's stock beside
    // another's icon.
    Ref<GameObject>* texts[8] = {&package->singleBreaker, &package->colBreaker,     &package->rowBreaker,
                                 &package->rainbowBreaker, &package->ovenBreaker,   &package->beginFiveMoves,
                                 &package->beginRainbow,   &package->beginBombBreaker};
    for (int k = 0; k < 8; ++k) {
        const auto type = static_cast<BOOSTER_TYPE>(k + 1);
        // Two columns of four rows, with even k on the left. For k = 5, x is 130 and y is 170 - 2
        // * 120 = -70, so the icon sits at x = 80 and its stock at x = 180.
        const float x = k % 2 == 0 ? -140.0f : 130.0f;
        const float y = 170.0f - static_cast<float>(k / 2) * 120.0f;
        Picture(panel, "Icon " + std::to_string(k + 1), Centred(x - 50, y, 96, 96), BoosterInfo(type)->picture);
        *texts[k] = Ref<GameObject>(Label(panel, "Stock " + std::to_string(k + 1), Centred(x + 50, y, 110, 60),
                                          "x0", 36, kBody));
    }
    return root;
}

}  // namespace

// An empty `openers` is allowed and leaves the slots' popups and the shop popup unset; the rest of
// the bar is built all the same.
Booster* BuildBoosterBar(World& world, GameObject* canvas, Board& board, const PopupOpenerFactory& openers) {
    GameObject* root = world.CreateObject("Booster", canvas);
    auto* rt = root->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = Vec2{};
    rt->sizeDelta = Vec2{kBarLength, kBarDepth};
    auto* bar = root->AddComponent<Booster>();
    auto* fit = root->AddComponent<BoosterBarFit>();
    bar->board = Ref<Board>(&board);
    fit->board = Ref<Board>(&board);
    for (BOOSTER_TYPE type : kBarBoosters) {
        const BoosterKindInfo& info = *BoosterInfo(type);
        // BarSlot cannot come back empty here, because the loop walks the same array that it
        // searches.
        const int k = *BarSlot(type);
        Booster::Slot& slot = bar->slots[static_cast<size_t>(k)];
        // The holder is what BoosterBarFit moves. Button and lock are both its children, so they
        // stay together, and hiding the lock does not touch the button.
        GameObject* holder = MakeUIObject(root, std::string(ToString(type)), Centred(0, 0, kSlotSize, kSlotSize));
        fit->slots[static_cast<size_t>(k)] = Ref<GameObject>(holder);

        GameObject* button = MakeUIObject(holder, "Button", Centred(0, 0, kSlotSize, kSlotSize));
        // The armed glow comes first, so it sits behind the slot's picture.
        GameObject* active = Picture(button, "Active", Centred(0, 0, 170, 170), "fx/glow");
        active->GetComponent<UIImage>()->color = kArmed;
        active->SetActive(false);
        Button(button, "ui/booster_slot", [bar, type] { bar->BoosterClick(type); });
        Picture(button, "Icon", Centred(0, 4, 104, 104), info.picture);
        GameObject* badge = Picture(button, "Badge", Centred(46, -46, 52, 52), "ui/badge");
        GameObject* amount = Label(badge, "Amount", Centred(0, 0, 52, 52), "0", 28, kValue);

        // Made after the button, so that the cover is drawn over it.
        GameObject* lock = Picture(holder, "Lock", Centred(0, 0, kSlotSize, kSlotSize), "ui/booster_slot");
        lock->GetComponent<UIImage>()->color = kLocked;
        Picture(lock, "Padlock", Centred(0, 4, 62, 68), "ui/lock");
        Label(lock, "Level", Centred(0, -50, 132, 34), "Level " + std::to_string(info.firstLevel), 28, kValue);

        slot.button = Ref<GameObject>(button);
        slot.active = Ref<GameObject>(active);
        slot.lock = Ref<GameObject>(lock);
        slot.amount = Ref<GameObject>(amount);
        if (openers) {
            const std::string path(info.popupTemplate);
            // The view points into `path`, which lasts only to the end of this block, so an opener
            // that keeps the name has to copy it.
            slot.popup = Ref<PopupLauncher>(openers(std::string_view(path).substr(path.find('/') + 1)));
        }
    }
    if (openers) bar->shopPopup = Ref<PopupLauncher>(openers("ShopPopupPlay"));
    // Comes after the loop and after fit->board is set: without a board Fit returns at once, and
    // empty slot references would be skipped.
    fit->Fit();
    board.host.boosterBar = Ref<BoosterBar>(bar);
    return bar;
}

void RegisterBoosterPopupTemplates() {
    // Runs over the kinds' numeric values. Each lambda keeps its own copy of `type`, so one
    // builder serves all eight templates.
    for (int k = 1; k <= 8; ++k) {
        const auto type = static_cast<BOOSTER_TYPE>(k);
        Resources::RegisterTemplate(std::string(BoosterInfo(type)->popupTemplate),
                                    [type](World& world) { return BuildPurchasePopup(world, type); });
    }
    Resources::RegisterTemplate("Popups/ShopPopupPlay", [](World& world) { return BuildShopPopup(world); });
    Resources::RegisterTemplate("Popups/PackagePopup", [](World& world) { return BuildPackagePopup(world); });
}

}  // namespace crumble
