/*
 * Carries a popup from creation to removal. The opener makes the instance, puts it under the
 * canvas object, ensures it has a Popup component and calls Open, which tells the OpensWithPopup
 * parts, fits the face to the canvas and, in a drawn world, tweens scale and alpha. Close tweens
 * them back and starts the routine that destroys the object. The window's factor fit_ and the
 * animation's factor grow_ are stored apart and multiplied in ApplyScale, so a resize during a
 * tween upsets neither.
 */
#include "ui/popup.h"

#include <algorithm>
#include <functional>

#include "board/game_events.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace crumble {

namespace {

// "WinPopup(Clone)" -> "WinPopup": the name the log gives a popup.
std::string LoggedName(const std::string& instance) {
    constexpr std::string_view kClone = "(Clone)";
    if (instance.size() >= kClone.size() && instance.ends_with(kClone))
        return instance.substr(0, instance.size() - kClone.size());
    return instance;
}

void LogPopup(const std::string& instance, bool open) {
    if (!GameEvents::Wants("popup")) return;
    EventFields fields;
    fields.Add("name", LoggedName(instance));
    fields.Add("open", open);
    GameEvents::Emit("popup", fields);
}

// False without a renderer, or with one that does not draw every frame. It gates the animations
// only; the Ready time and the removal delay run either way.
bool Drawn() {
    const Renderer* renderer = World::Current().renderer();
    return renderer && renderer->drawsEveryFrame();
}

// The part of a popup that grows and shrinks: its panel when it has one, else the popup itself.
GameObject* Face(GameObject* root) {
    // Only direct children are searched, so the panel must hang straight under the popup's root.
    for (GameObject* child : root->children())
        if (child->name() == "Panel") return child;
    return root;
}

}  // namespace

void Popup::Open() {
    openedAt_ = World::Current().clock().time;
    for (OpensWithPopup* part : gameObject()->GetComponents<OpensWithPopup>()) part->OnPopupOpened();
    // The fit is computed before the first animation step; this needs the popup to be under its
    // canvas already.
    Update();
    // Looks only: a world nobody draws pays nothing for them.
    if (!Drawn()) return;
    auto* group = gameObject()->GetComponent<CanvasGroup>();
    if (!group) group = gameObject()->AddComponent<CanvasGroup>();
    // The starting look is set by hand, so the popup is not at full size before the tween's first
    // step.
    group->alpha = 0.0f;
    grow_ = 0.6f;
    ApplyScale();
    Ref<Popup> self(this);
    Tweens::ValueTo(gameObject(), 0.0f, 1.0f,
                    [self](float u) {
                        if (!self) return;
                        // The tween itself is linear, and both curves are shaped from u here.
                        // EaseOutBack overshoots, so grow_ passes 1 before settling there, while
                        // alpha is full from u of about 0.59, some 0.18 s in.
                        self->grow_ = 0.6f + 0.4f * EaseValue(Ease::EaseOutBack, u);
                        if (auto* g = self->gameObject()->GetComponent<CanvasGroup>())
                            g->alpha = std::min(1.0f, u * 1.7f);
                        self->ApplyScale();
                    },
                    {.duration = kOpenSeconds, .ease = Ease::Linear});
}

void Popup::Update() {
    const Canvas* canvas = nullptr;
    // Walks up from the parent to the nearest Canvas; with none, the fit stays as it was.
    for (GameObject* g = gameObject()->parent(); g && !canvas; g = g->parent())
        canvas = g->GetComponent<Canvas>();
    if (!canvas) return;
    const Vec2 view = canvas->size();
    // The fit is worked out again only when the canvas size changes.
    if (view == seenView_) return;
    seenView_ = view;
    GameObject* face = Face(gameObject());
    auto* rt = face != gameObject() ? face->GetComponent<RectTransform>() : nullptr;
    if (!rt) return;
    // The title ribbon stands above the panel's top edge: the margin counts it in.
    const Vec2 size = rt->sizeDelta;
    // For a 600 x 700 panel on a 1280 x 720 canvas the width allows 2.0 and the height 0.9 * 720 /
    // 780 = 0.83, so fit_ is 0.83. The inner max calls keep a zero-sized panel from dividing by
    // zero.
    fit_ = std::min({1.0f, 0.94f * view.x / std::max(size.x, 1.0f), 0.9f * view.y / std::max(size.y + 80.0f, 1.0f)});
    ApplyScale();
}

void Popup::ApplyScale() {
    GameObject* face = Face(gameObject());
    // Without a "Panel" child the face is the root itself, which keeps its own scale.
    if (face == gameObject()) return;
    const float s = fit_ * grow_;
    face->SetLocalScale(Vec3{s, s, 1.0f});
}

bool Popup::Ready() const {
    return !closing_ && World::Current().clock().time - openedAt_ >= static_cast<double>(kOpenSeconds);
}

void Popup::Close() {
    if (closing_) return;
    // Set before anything else, so Ready turns false at once and buttons are refused while the
    // popup lingers.
    closing_ = true;
    // The closing goes unlogged only when both flags are set.
    if (!(loggedByBoard && closedByBoard)) LogPopup(gameObject()->name(), false);
    if (Drawn()) {
        // An opening tween still running would go on writing grow_ and alpha against the closing
        // one.
        Tweens::StopAll(gameObject());
        auto* group = gameObject()->GetComponent<CanvasGroup>();
        if (!group) group = gameObject()->AddComponent<CanvasGroup>();
        // The closing starts from the present alpha and growth, so a popup closed halfway through
        // opening does not jump.
        const float alpha = group->alpha;
        const float grow = grow_;
        Ref<Popup> self(this);
        Tweens::ValueTo(gameObject(), 0.0f, 1.0f,
                        [self, alpha, grow](float u) {
                            if (!self) return;
                            // EaseInBack dips below zero first, so the face swells slightly before
                            // it shrinks to 0.7 of its starting growth.
                            self->grow_ = grow * (1.0f - 0.3f * EaseValue(Ease::EaseInBack, u));
                            if (auto* g = self->gameObject()->GetComponent<CanvasGroup>()) g->alpha = alpha * (1.0f - u);
                            self->ApplyScale();
                        },
                        {.duration = kCloseSeconds, .ease = Ease::Linear});
    }
    // Started whether or not the world is drawn. The 0.25 s tween ends well inside the 0.5 s wait.
    StartRoutine(CloseAfterDelay());
}

Routine Popup::CloseAfterDelay() {
    co_await Wait(0.5f);
    Destroy(gameObject());
}

void PopupOpener::Awake() {
    m_canvas = Ref<GameObject>(World::Find("Canvas"));
}

std::string PopupOpener::InstanceName(const std::string& templatePath) {
    const size_t slash = templatePath.find_last_of('/');
    return (slash == std::string::npos ? templatePath : templatePath.substr(slash + 1)) + "(Clone)";
}

bool PopupOpener::CanOpen() const {
    return !popupPrefab.empty() && Resources::Has(popupPrefab);
}

GameObject* PopupOpener::OpenPopup() {
    if (popupPrefab.empty()) return nullptr;
    const std::string name = InstanceName(popupPrefab);
    GameObject* instance = nullptr;
    if (Resources::Has(popupPrefab)) instance = Resources::InstantiateNamed(popupPrefab, name);
    // A popup without a registered template (a bare board in a test) is an empty object that still
    // opens and closes by its name.
    if (!instance) instance = World::Current().CreateObject(name);
    instance->SetActive(true);
    // Looked up again when Awake found no canvas or the one it found is gone.
    if (!m_canvas) m_canvas = Ref<GameObject>(World::Find("Canvas"));
    // Must come before Open, whose fit searches the parents for the Canvas.
    if (m_canvas) instance->SetParent(m_canvas.get(), false);
    Popup* popup = instance->GetComponent<Popup>();
    if (!popup) popup = instance->AddComponent<Popup>();
    popup->loggedByBoard = loggedByBoard;
    // Logged ahead of Open, so this event precedes whatever the parts emit while opening.
    if (!loggedByBoard) LogPopup(name, true);
    popup->Open();
    return instance;
}

}  // namespace crumble
