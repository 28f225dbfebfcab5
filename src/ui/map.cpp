/*
 * Runs the level map from the saved progress: a button works out whether it is open, current or
 * locked, and a press loads its level before the popup opens. MapScene finds the current level by
 * scanning the buttons for that status, so their SetUp has to run before the map's for it to
 * centre there. Finger, glide, wheel and scroll routine all move the map through
 * MapScene::SetScroll, which clamps to the range from MinScroll to 0. The offset is kept in the
 * content's anchored position, and MapScroller stores only what it needs to compute a glide.
 */
#include "ui/map.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_manager.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/world.h"
#include "ui/help.h"
#include "ui/hud_widgets.h"
#include "ui/loading.h"
#include "ui/popup.h"

namespace crumble {

namespace {

constexpr float kLevelPitch = 170.0f;  // canvas units between two levels along the map
constexpr float kFirstLevelY = 260.0f;
// The marker stands this far above its button and bobs by this much (a cell is about 80 units).
constexpr float kMarkerLift = 95.0f;
constexpr float kMarkerBob = 16.0f;

RectTransform* RectOf(const Ref<GameObject>& object) {
    return object ? object->GetComponent<RectTransform>() : nullptr;
}

void ShowSprite(const Ref<GameObject>& object, const std::string& sprite) {
    if (UIImage* image = ImageOf(object)) image->sprite = Resources::LoadSprite(sprite);
}

void SetActive(const Ref<GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

bool IsOpen(std::string_view name) {
    return World::Find(name) != nullptr;
}

// A popup with a ClosablePopup closes through its own Close, and one without is destroyed
// outright.
void ClosePopup(GameObject* popup) {
    if (auto* closable = popup->GetComponent<ClosablePopup>()) {
        closable->Close();
    } else {
        Destroy(popup);
    }
}

}  // namespace

// Level 1 has k = 0 and sits at (0, 260); level 10 is at y = 260 + 9 * 170 = 1790. The two swings
// add up to at most 220 units either side of the centre.
Vec2 MapLevelPosition(int level) {
    // A winding path: a slow swing across the screen with a little wobble of its own.
    const float k = static_cast<float>(level - 1);
    const float x = 190.0f * std::sin(k * 0.55f) + 30.0f * std::sin(k * 1.7f);
    return Vec2{x, kFirstLevelY + k * kLevelPitch};
}

// Leaves kFirstLevelY free both below the first level and above the last: ten levels need 520 + 9
// * 170 = 2050. Zero levels give the same 520 as one.
float MapContentHeight(int levels) {
    return kFirstLevelY * 2.0f + static_cast<float>(std::max(levels - 1, 0)) * kLevelPitch;
}

// ---- UILevel ----

void UILevel::ApplyStars(int stars) {
    // Zero stars, or a count out of range, leaves the three pictures as they were. Two stars give
    // gold, gold, grey.
    if (stars < 1 || stars > 3) return;
    const Ref<GameObject>* images[3] = {&star1, &star2, &star3};
    for (int k = 0; k < 3; ++k) ShowSprite(*images[k], k < stars ? starGoldSprite : starGreySprite);
}

void UILevel::SetUp() {
    // The button's place among its siblings is its level number, so the order of the children
    // matters and child 0 stands for level 0. Without a parent the preset level stays.
    if (GameObject* parent = gameObject()->parent()) {
        for (int k = 0; k < parent->childCount(); ++k)
            if (parent->GetChild(k) == gameObject()) level = k;
    }
    SetText(number, std::to_string(level));
    const int opened = progress ? progress->GetOpendedLevel() : 1;
    const int stars = progress ? progress->GetLevelStar(level) : 0;
    if (level == opened) {
        status = MAP_LEVEL_STATUS::CURRENT;
        ShowSprite(background, openedBackgroundSprite);
        // The current level gets stars only when it is also the last one; on other current levels
        // the star pictures are not touched.
        if (level == Configure::Current().maxLevel) ApplyStars(stars);
        if (GameObject* person = World::Find("Person")) {
            // Above the button, in the buttons' own layer, bobbing up and down.
            person->SetParent(gameObject()->parent(), false);
            auto* own = gameObject()->GetComponent<RectTransform>();
            auto* rt = person->GetComponent<RectTransform>();
            if (own && rt) rt->SetAnchoredPosition(own->anchoredPosition() + Vec2{0.0f, kMarkerLift});
            // Stopped by name first, so running SetUp again does not leave two bobs moving the
            // marker at once.
            Tweens::Stop(person, "bob");
            Tweens::MoveBy(person, Vec3{0.0f, kMarkerBob, 0.0f},
                           TweenOptions{.duration = 1.0f, .ease = Ease::Linear, .loop = LoopType::PingPong,
                                        .local = true, .name = "bob"});
        }
    } else if (level < opened) {
        status = MAP_LEVEL_STATUS::OPENED;
        ShowSprite(background, openedBackgroundSprite);
        ApplyStars(stars);
    } else {
        status = MAP_LEVEL_STATUS::LOCKED;
        // Despite its name, currentBackgroundSprite is the picture for a locked level; the current
        // level uses the opened one.
        ShowSprite(background, currentBackgroundSprite);
        SetActive(lockedBackgroundSprite, true);
        if (button)
            if (auto* b = button->GetComponent<UIButton>()) b->interactable = false;
        SetActive(number, false);
        SetActive(star1, false);
        SetActive(star2, false);
        SetActive(star3, false);
    }
}

void UILevel::LevelClick() {
    AudioManager::Current().ButtonClickAudio();
    if (status == MAP_LEVEL_STATUS::LOCKED) return;
    LevelLoader* loader = LevelLoader::instance;
    if (!loader) return;
    // The level has to be set and loaded before the popup opens, because the popup fills itself
    // from the level loaded at that time. The loader keeps this number, and MapScene::SetUp later
    // scrolls back to it.
    loader->level = level;
    const LevelLoadResult loaded = loader->LoadLevel(false);
    if (!loaded.ok()) {
        // A level the game does not ship: say so instead of opening a popup of nothing.
        Log("Level " + std::to_string(level) + " cannot be played: " +
            (loaded.error.empty() ? std::string("no level file") : loaded.error));
        if (MapScene* map = MapScene::instance) map->ShowMessage("Level " + std::to_string(level) + " is coming soon");
        return;
    }
    if (levelPopup) levelPopup->OpenPopup();
    StartRoutine(HelpRoutine());
}

void UILevel::ShowHelp(int) {
    StartRoutine(HelpRoutine());
}

// Waits half a second after the popup is asked to open, and looks Help up only then, so no pointer
// to it is held across the wait.
Routine UILevel::HelpRoutine() {
    co_await Wait(0.5f);
    if (Help* help = Help::instance) {
        help->help = true;
        help->ShowOnMap();
    }
}

// ---- MapScene ----

void MapScene::Start() {
    SetUp();
}

void MapScene::SetUp() {
    if (GameObject* canvas = World::Find("Canvas"))
        if (auto* c = canvas->GetComponent<Canvas>()) canvasHeight = c->size().y;
    UpdateCoinAmountLabel();
    const Configure& config = Configure::Current();
    // An autoPopup of 0, or one beyond maxLevel, opens nothing.
    if (config.autoPopup >= 1 && config.autoPopup <= config.maxLevel) StartRoutine(OpenLevelPopup());
    const int opened = progress ? progress->GetOpendedLevel() : 1;
    int stars = 0;
    // Adds up the stars of levels 1 to the opened one, out of three for each: with five levels
    // opened and 7 stars the label reads 7/15.
    for (int level = 1; level <= opened; ++level) stars += progress ? progress->GetLevelStar(level) : 0;
    SetText(starText, std::to_string(stars) + "/" + std::to_string(3 * opened));
    float y = TargetPosition().y;
    // The level last set on the loader takes precedence over the current one as the place to show.
    // A value of 0 means none was chosen, and one with no matching child is ignored.
    const int last = LevelLoader::instance ? LevelLoader::instance->level : 0;
    if (last != 0 && levels && last < levels->childCount()) {
        if (RectTransform* rt = levels->GetChild(last)->GetComponent<RectTransform>()) y = rt->anchoredPosition().y;
    }
    // Puts that level at mid-screen: on a 1280 canvas, y = 1790 gives 640 - 1790 = -1150. Level 1
    // would give 380, which SetScroll clamps to 0. The clamp uses contentHeight, so
    // UIScrollContent has to have set it already.
    SetScroll(canvasHeight * 0.5f - y);
}

// Content of 4000 on a 1280 canvas can go down to -2720. Content shorter than the canvas gives 0,
// so the map stays put and the clamp in SetScroll never gets a lower bound above its upper one.
float MapScene::MinScroll() const {
    return std::min(canvasHeight - contentHeight, 0.0f);
}

void MapScene::SetScroll(float y) {
    RectTransform* rt = RectOf(scrollContent);
    if (!rt) return;
    y = std::clamp(y, MinScroll(), 0.0f);
    Vec2 at = rt->anchoredPosition();
    if (at.y == y) return;
    at.y = y;
    rt->SetAnchoredPosition(at);
}

float MapScene::scroll() const {
    RectTransform* rt = RectOf(scrollContent);
    return rt ? rt->anchoredPosition().y : 0.0f;
}

Vec3 MapScene::TargetPosition() const {
    if (!levels) return Vec3{};
    // Once UILevel::SetUp has moved the marker here, not every child is a level button, so those
    // without a UILevel are skipped. With no current level the result is the zero vector.
    for (int k = 0; k < levels->childCount(); ++k) {
        GameObject* child = levels->GetChild(k);
        auto* button = child ? child->GetComponent<UILevel>() : nullptr;
        if (button && button->status == MAP_LEVEL_STATUS::CURRENT) {
            const auto* rt = child->GetComponent<RectTransform>();
            const Vec2 p = rt ? rt->anchoredPosition() : Vec2{};
            return Vec3{p.x, p.y, 0.0f};
        }
    }
    return Vec3{};
}

void MapScene::Update() {
    if (message && message->activeSelf() && Time::timeAsDouble() >= messageUntil_) message->SetActive(false);
    const float c = canvasHeight * 0.5f - TargetPosition().y;
    const float y = scroll();
    if (foundTarget) {
        // Worked out, this asks whether the level's y plus the scroll lies between 200 and
        // canvasHeight - 250, so from 200 to 1030 on a 1280 canvas. Outside that band the button
        // leading back to the level is shown.
        const bool near = c - canvasHeight * 0.5f + 200.0f < y && y < c + canvasHeight * 0.5f - 250.0f;
        if (near) {
            foundTarget->SetActive(false);
        } else {
            foundTarget->SetLocalScale(Vec3{1.0f, 1.0f, 1.0f});
            foundTarget->SetActive(true);
        }
    }
    if (Input::GetBackKeyDown()) BackKey();
}

void MapScene::BackKey() {
    static constexpr std::string_view kChain[] = {
        "ShopPopupMap(Clone)",  "BeginBooster1Popup(Clone)", "BeginBooster2Popup(Clone)",
        "BeginBooster3Popup(Clone)", "LifePopup(Clone)",     "LevelPopup(Clone)",
        "DailyRewardsPopup(Clone)",  "LuckySpinPopup(Clone)",
    };
    // One press closes one popup, the first in list order that is present and not already closing.
    // Only when none is found does the key leave for the splash scene.
    for (std::string_view name : kChain) {
        GameObject* popup = World::Find(name);
        if (!popup) continue;
        // A popup already closing is on its way out: the key goes to the next one.
        if (const Popup* p = popup->GetComponent<Popup>(); p && p->closing()) continue;
        ClosePopup(popup);
        if (name == "LevelPopup(Clone)") {
            // The help that HelpRoutine brings up along with the level popup has to go with it.
            if (GameObject* help = World::Find("Help"); help && help->childCount() > 0)
                help->GetChild(0)->SetActive(false);
        }
        return;
    }
    SwitchScene(scene_names::kSplash);
}

void MapScene::StopScrolling() {
    if (scrolling_) StopRoutine(scrolling_);
    scrolling_ = RoutineHandle{};
}

void MapScene::FoundTargetButtonClick() {
    ButtonClickAudio();
    // A second press replaces the running scroll, so two routines never pull the map to different
    // places.
    StopScrolling();
    scrolling_ = StartRoutine(ScrollContent(Vec3{0.0f, canvasHeight * 0.5f - TargetPosition().y, 0.0f}));
}

Routine MapScene::ScrollContent(Vec3 target) {
    // Trimmed to the end of the range, since a target past it would bring the map to its stop
    // before the routine was over.
    if (target.y > 0.0f) target.y = 0.0f;
    const float from = scroll();
    const float step = Time::fixedDeltaTime();
    // t grows by the fixed step until it passes 1, so any distance takes about one second: with a
    // step of 0.02, roughly fifty steps.
    float t = step;
    while (true) {
        SetScroll(from + (target.y - from) * std::clamp(t, 0.0f, 1.0f));
        co_await FixedStep();
        if (t > 1.0f) break;
        t += step;
    }
    SetScroll(target.y);
    // Clears the handle so that StopScrolling does not later try to stop a routine that has ended.
    scrolling_ = RoutineHandle{};
}

Routine MapScene::OpenLevelPopup() {
    co_await Wait(0.5f);
    Configure& config = Configure::Current();
    LevelLoader* loader = LevelLoader::instance;
    if (!loader) co_return;
    loader->level = config.autoPopup;
    const LevelLoadResult loaded = loader->LoadLevel(false);
    // Cleared before the result is checked, so a level that fails to load is not tried again at
    // the next SetUp.
    config.autoPopup = 0;
    if (!loaded.ok()) {
        Log("Level " + std::to_string(loader->level) + " cannot be played: " + loaded.error);
        co_return;
    }
    if (levelPopup) levelPopup->OpenPopup();
    co_await Wait(0.5f);
    if (Help* help = Help::instance) {
        help->help = true;
        help->ShowOnMap();
    }
}

void MapScene::LifeButtonClick() {
    // A second tap must not stack another life popup on an open one or on the shop.
    if (IsOpen("LifePopup(Clone)") || IsOpen("ShopPopupMap(Clone)")) return;
    if (lifePopup) lifePopup->OpenPopup();
}

void MapScene::PackageButtonClick() {
    if (IsOpen("PackagePopup(Clone)")) return;
    if (packagePopup) packagePopup->OpenPopup();
}

void MapScene::ButtonClickAudio() {
    AudioManager::Current().ButtonClickAudio();
}

void MapScene::UpdateCoinAmountLabel() {
    SetText(coinText, std::to_string(progress ? progress->GetPlayerCoin() : 0));
}

void MapScene::ShowMessage(const std::string& text) {
    if (!message) return;
    SetText(message, text);
    message->SetActive(true);
    // Update hides the note once this time has passed; a new message starts the two seconds
    // afresh.
    messageUntil_ = Time::timeAsDouble() + 2.0;
}

// ---- UIScrollContent ----

void UIScrollContent::SetUp() {
    float h = 0.0f;
    for (const Ref<GameObject>& image : images)
        if (auto* rt = RectOf(image)) h += rt->rectSize().y;
    if (auto* rt = gameObject()->GetComponent<RectTransform>()) {
        Vec2 size = rt->sizeDelta;
        size.y = h;
        rt->sizeDelta = size;
    }
    if (MapScene* map = MapScene::instance) map->contentHeight = h;
}

// ---- MapScroller ----

float MapScroller::Scale() const {
    for (const GameObject* g = gameObject(); g; g = g->parent())
        if (const auto* canvas = g->GetComponent<Canvas>()) return std::max(canvas->scaleFactor(), 1e-3f);
    return 1.0f;
}

// The glide is a function of the time since the release, so the map stands where it would at any
// moment whatever the frames were: a tap in a playback lands on the same button as in the window.
constexpr float kFriction = 3.0f;     // per second: about a twentieth of the speed is left after a second
constexpr float kSlowest = 20.0f;     // canvas units a second; slower than that the map stops
constexpr float kWheelSpeed = 1400.0f;

float MapScroller::GlideSpeed(double now) const {
    return gliding_ ? glideSpeed_ * std::exp(-kFriction * static_cast<float>(now - glideStart_)) : 0.0f;
}

void MapScroller::Glide(double now) {
    if (!gliding_ || !map) return;
    const float t = static_cast<float>(now - glideStart_);
    // The time at which the speed has decayed to kSlowest. A start of 1000 gives ln(50) / 3, about
    // 1.3 seconds.
    const float end = std::log(std::fabs(glideSpeed_) / kSlowest) / kFriction;
    const float at = std::min(t, std::max(end, 0.0f));
    // The decaying speed summed up from the release, not added frame by frame. Starting at 1000
    // the map travels about 327 units in all.
    const float target = glideFrom_ + glideSpeed_ * (1.0f - std::exp(-kFriction * at)) / kFriction;
    map->SetScroll(target);
    // Done once slow enough, or stopped by an end of the map.
    if (t >= end || target < map->MinScroll() || target > 0.0f) gliding_ = false;
}

// Takes the present scroll as its starting point, so a glide under way must be brought up to `now`
// first. Speeds at or below kSlowest start nothing, which also keeps zero out of the logarithm in
// Glide.
void MapScroller::StartGlide(double now, float speed) {
    gliding_ = std::fabs(speed) > kSlowest && map;
    glideStart_ = now;
    glideFrom_ = map ? map->scroll() : 0.0f;
    glideSpeed_ = speed;
}

void MapScroller::OnPointerDown(const PointerEvent& e) {
    // A finger on a gliding map stops it where it is now.
    const double now = Time::timeAsDouble();
    Glide(now);
    gliding_ = false;
    velocity = 0.0f;
    lastY_ = e.position.y;
    lastTime_ = now;
    if (map) map->StopScrolling();
}

void MapScroller::OnBeginDrag(const PointerEvent& e) {
    // Resets the clock and the speed once more, so the flick is measured from the start of the
    // drag, not from the press.
    OnPointerDown(e);
}

void MapScroller::OnDrag(const PointerEvent& e) {
    if (!map) return;
    const float dy = e.delta.y / Scale();
    // Adds to the clamped scroll, so a pull past an end is not stored up and the map follows at
    // once when the finger turns back.
    map->SetScroll(map->scroll() + dy);
    const double now = Time::timeAsDouble();
    const double dt = now - lastTime_;
    // Moves at practically the same time would divide by almost zero; they shift the map but leave
    // the speed alone.
    if (dt > 1e-4) {
        // The last moves decide the flick: a smoothed speed, so one jittery move does not.
        const float v = static_cast<float>(dy / dt);
        // From rest, two moves at 1000 give 600 and then 840.
        velocity = 0.6f * v + 0.4f * velocity;
    }
    lastTime_ = now;
}

// More than 0.1 seconds since the last move counts as having stopped.
void MapScroller::OnEndDrag(const PointerEvent&) {
    const double now = Time::timeAsDouble();
    // A finger that stopped before lifting throws nothing.
    StartGlide(now, now - lastTime_ > 0.1 ? 0.0f : velocity);
    velocity = 0.0f;
}

void MapScroller::Wheel(float notches) {
    if (!map) return;
    const double now = Time::timeAsDouble();
    Glide(now);
    map->StopScrolling();
    // Notches add to the speed still left: one on top of 700 gives 2100, and one the other way
    // slows or reverses the glide. From rest, a notch carries the map about 460 units.
    StartGlide(now, GlideSpeed(now) + notches * kWheelSpeed);
}

void MapScroller::Update() {
    // The wheel turns the map under the pointer, not one behind a popup.
    if (const float notches = Input::mouseScrollDelta(); notches != 0.0f) {
        const Vec3 at = Input::mousePosition();
        const GameObject* hit = UI::RaycastTop(Vec2{at.x, at.y});
        // The hit may be something nested under the scroller, so its parents are followed up to
        // see whether it belongs here.
        for (const GameObject* g = hit; g; g = g->parent())
            if (g == gameObject()) {
                Wheel(notches);
                break;
            }
    }
    Glide(Time::timeAsDouble());
}

}  // namespace crumble
