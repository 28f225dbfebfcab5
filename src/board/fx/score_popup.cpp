#include "board/fx/score_popup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "board/board_templates.h"
#include "board/fx/effect_templates.h"
#include "platform/render.h"
#include "platform/world.h"

namespace crumble {

namespace {

constexpr Color kGold = Color::Hex(0xffe27a);
constexpr Color kShadow = Color::Hex(0x3b1405);
constexpr int kFontSize = 44;    // font pixels; one is 1/100 world unit
constexpr int kPopupOrder = 30;  // over the beams and bursts
constexpr float kShadowDrop = 0.04f;

TextMesh* AddLabel(GameObject* obj, int order) {
    auto* tm = obj->AddComponent<TextMesh>();
    tm->fontSize = kFontSize;
    tm->alignment = TextAlignment::MiddleCenter;
    tm->sortingLayer = obj->world().SortingLayerValue(board_sorting::kEffectLayer);
    tm->sortingOrder = order;
    return tm;
}

ScorePopup* MakePopup(World& world) {
    GameObject* obj = world.CreateObject("Score Popup");
    GameObject* under = world.CreateObject("Shadow", obj);
    under->SetLocalPosition(Vec3{kShadowDrop, -kShadowDrop, 0.0f});
    auto* popup = obj->AddComponent<ScorePopup>();
    popup->shadow = Ref<TextMesh>(AddLabel(under, kPopupOrder));
    popup->text = Ref<TextMesh>(AddLabel(obj, kPopupOrder + 1));
    return popup;
}

float EaseOutBack(float p) {
    const float c = 1.7f, q = p - 1.0f;
    return 1.0f + (c + 1.0f) * q * q * q + c * q * q;
}

}  // namespace

void ShowScorePoints(int points, Vec3 where, int color) {
    if (points <= 0) return;
    World* world = World::TryCurrent();
    if (!world) return;
    // The popups made on this thread, so a blast of eighty pieces does not search the world eighty
    // times. Destroyed ones (a scene change, a world reset) drop out when met.
    thread_local std::vector<Ref<ScorePopup>> made;
    ScorePopup* popup = nullptr;
    std::erase_if(made, [](const Ref<ScorePopup>& r) { return !r; });
    for (const Ref<ScorePopup>& r : made)
        if (&r->world() == world && !r->showing()) {
            popup = r.get();
            break;
        }
    if (!popup) {
        popup = MakePopup(*world);
        made.emplace_back(popup);
    }
    popup->Begin(points, where, CookieLightTone(color, kGold));
}

void ScorePopup::Begin(int points, Vec3 where, Color color) {
    start_ = world().clock().time;
    origin_ = Vec3{where.x, where.y, where.z - 1.0f};
    color_ = color;
    showing_ = true;
    const std::string label = "+" + std::to_string(points);
    if (text) text->text = label;
    if (shadow) shadow->text = label;
    Apply(0.0f);
}

void ScorePopup::Update() {
    if (showing_) Apply(static_cast<float>(world().clock().time - start_));
}

void ScorePopup::Apply(float t) {
    if (t >= life) {
        // Faded: an empty text draws nothing, and the popup waits to be used again.
        showing_ = false;
        if (text) text->text.clear();
        if (shadow) shadow->text.clear();
        return;
    }
    const float p = Mathf::Clamp01(t / life);
    // Pops up over the first fifth, rises all along, fades over the last third.
    const float pop = 0.6f + 0.4f * EaseOutBack(Mathf::Clamp01(p / 0.2f));
    const float alpha = Mathf::Clamp01((1.0f - p) / 0.35f);
    const float up = rise * (1.0f - (1.0f - p) * (1.0f - p));
    gameObject()->SetPosition(Vec3{origin_.x, origin_.y + up, origin_.z});
    gameObject()->SetLocalScale(Vec3{pop, pop, 1.0f});
    if (text) text->color = color_.WithAlpha(alpha);
    if (shadow) shadow->color = kShadow.WithAlpha(0.85f * alpha);
}

}  // namespace crumble
