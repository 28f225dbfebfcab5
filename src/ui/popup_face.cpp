/*
 * Builds the objects of a popup's face and ties its buttons to the popup that owns them. Root
 * makes the full-screen object, Panel or Banner adds a child named "Panel", and labels, pictures
 * and buttons go on top of that. The name matters: Popup looks for it to find the part it scales.
 * Buttons search upwards for their popup when pressed, so a face can be built first and given its
 * Popup and canvas later.
 */
#include "ui/popup_face.h"

#include "board/board_host.h"
#include "platform/resources.h"
#include "platform/world.h"
#include "ui/popup.h"

namespace crumble::face {

namespace {

// The aspect is preserved by default; callers whose picture must fill its box turn that off on the
// returned image.
UIImage* Image(GameObject* obj, std::string_view sprite, bool touchable) {
    auto* image = obj->AddComponent<UIImage>();
    image->sprite = Resources::LoadSprite(sprite);
    image->preserveAspect = true;
    image->raycastTarget = touchable;
    return image;
}

}  // namespace

UIRect Centred(float x, float y, float width, float height) {
    UIRect r;
    r.position = Vec2{x, y};
    r.size = Vec2{width, height};
    return r;
}

GameObject* Root(World& world, std::string name, bool blocking) {
    GameObject* root = world.CreateObject(std::move(name));
    root->AddComponent<RectTransform>()->StretchToParent();
    if (blocking) {
        GameObject* dim = world.CreateObject("Backdrop", root);
        dim->AddComponent<RectTransform>()->StretchToParent();
        auto* image = Image(dim, "ui/background_play", true);
        // The backdrop has to cover the whole stretched rectangle, whatever the screen's
        // proportions.
        image->preserveAspect = false;
        image->color = Color::Hex(0x1a0c05, 0.6f);
    }
    return root;
}

GameObject* Panel(GameObject* root, std::string_view title, float height, float width) {
    GameObject* panel = MakeUIObject(root, "Panel", Centred(0, 0, width, height));
    Image(panel, "ui/panel", false)->preserveAspect = false;
    // For a height of 700 the ribbon's centre is at y 340 and its top at 402, which is 52 above
    // the panel's edge at 350.
    GameObject* ribbon = Picture(panel, "Ribbon", Centred(0, height * 0.5f - 10, 540, 124), "ui/panel_ribbon");
    Label(ribbon, "Title", Centred(0, 8, 470, 64), std::string(title), 42, kTitle);
    return panel;
}

GameObject* Banner(GameObject* root, std::string_view text, int fontSize, float width, float height) {
    // Also named "Panel", so a banner is fitted and animated like a real panel although it has no
    // background of its own.
    GameObject* panel = MakeUIObject(root, "Panel", Centred(0, 80, width, height));
    Picture(panel, "Ribbon", Centred(0, 0, width, height), "ui/panel_ribbon")->GetComponent<UIImage>()
        ->preserveAspect = false;
    Label(panel, "Text", Centred(0, 10, width - 70, height - 40), std::string(text), fontSize, kTitle);
    return panel;
}

GameObject* Label(GameObject* parent, std::string name, const UIRect& box, std::string text, int size,
                  Color color, TextAlignment alignment) {
    GameObject* obj = MakeUIObject(parent, std::move(name), box);
    auto* label = obj->AddComponent<UIText>();
    label->text = std::move(text);
    label->fontSize = size;
    label->color = color;
    label->alignment = alignment;
    return obj;
}

GameObject* Picture(GameObject* parent, std::string name, const UIRect& box, std::string_view sprite) {
    GameObject* obj = MakeUIObject(parent, std::move(name), box);
    Image(obj, sprite, false);
    return obj;
}

// Climbs until it meets an object with a Popup, a direct child of a Canvas, or the topmost object.
// A null part gives null.
GameObject* RootOf(GameObject* part) {
    GameObject* g = part;
    while (g && !g->GetComponent<Popup>() && g->parent() && !g->parent()->GetComponent<Canvas>())
        g = g->parent();
    return g;
}

// Does nothing when the root has no ClosablePopup.
void ClosePopupOf(GameObject* part) {
    GameObject* root = RootOf(part);
    if (auto* popup = root ? root->GetComponent<ClosablePopup>() : nullptr) popup->Close();
}

GameObject* Button(GameObject* parent, std::string name, const UIRect& box, std::string_view sprite,
                   std::function<void()> action) {
    GameObject* obj = MakeUIObject(parent, std::move(name), box);
    // The picture fills the box, so what is seen matches the area given to the button.
    Image(obj, sprite, true)->preserveAspect = false;
    auto* button = obj->AddComponent<UIButton>();
    // The root is looked up at the press: the face is built before it is put under the canvas.
    Ref<GameObject> self(obj);
    button->AddListener([self, action = std::move(action)] {
        if (!self) return;
        // Presses are dropped during the opening and again once closing has begun. Under a root
        // without a Popup the action runs at once.
        if (auto* popup = RootOf(self.get())->GetComponent<Popup>(); popup && !popup->Ready()) return;
        action();
    });
    return obj;
}

GameObject* TextButton(GameObject* parent, std::string name, const UIRect& box, std::string_view sprite,
                       std::string caption, std::function<void()> action, int fontSize) {
    GameObject* obj = Button(parent, std::move(name), box, sprite, std::move(action));
    // The caption is inset from the button: a 300 x 100 box leaves it 264 x 76.
    Label(obj, "Caption", Centred(0, 6, box.size.x - 36, box.size.y - 24), std::move(caption), fontSize, kValue);
    return obj;
}

GameObject* CloseButton(GameObject* panel, float height, std::function<void()> dismiss, float width) {
    GameObject* close = nullptr;
    // On a 600 x 700 panel the centre is (262, 320), so the 96-unit button reaches 10 past the
    // right edge and 18 past the top.
    close = Button(panel, "Close", Centred(width * 0.5f - 38, height * 0.5f - 30, 96, 96), "ui/close",
                   [dismiss = std::move(dismiss), panel = Ref<GameObject>(panel)] {
                       if (dismiss) dismiss();
                       // Checked after dismiss, which may have destroyed the panel. If dismiss
                       // already closed the popup, this second Close has no effect.
                       if (panel) ClosePopupOf(panel.get());
                   });
    return close;
}

}  // namespace crumble::face
