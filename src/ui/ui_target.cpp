/*
 * Shows up to four level targets and counts them down. Start reads each slot's type, amount and
 * colour from the level loader, hides unused slots and centres the rest. From then on the label's
 * text is itself the counter: UpdateTargetAmount parses it, takes one off and writes it back. When
 * nothing is left, the tick replaces the amount and a routine pulses the icon. Slots are numbered
 * from 1 to 4 throughout.
 */
#include "ui/ui_target.h"

#include <array>
#include <charconv>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "board/board_templates.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "ui/hud_widgets.h"

namespace crumble {

namespace {

// The icon's pulse when its target is met, one step every 0.05 s; it ends at scale 1.
constexpr std::array<float, 9> kIconPulse = {1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.4f, 1.3f, 1.2f, 1.1f};

void SetShown(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

// Pairs a target type with the template path of its picture and a scale for the icon. Start
// applies only a scale above 0, so 0 means the icon keeps the scale it already has. The colour
// matters only for cookies and collectibles.
UITarget::Icon UITarget::IconFor(TARGET_TYPE type, int color) {
    switch (type) {
        case TARGET_TYPE::COOKIE:
            return {ItemTemplatePath(ItemKind::CookieOfColor(color)), 1.0f};
        case TARGET_TYPE::MARSHMALLOW:
            return {std::string(Configure::Marshmallow()), 1.0f};
        case TARGET_TYPE::WAFFLE:
            return {std::string(Configure::Waffle1()), 0.75f};
        case TARGET_TYPE::COLLECTIBLE:
            return {ItemTemplatePath(Board::ColorToCollectible(color)), 1.0f};
        case TARGET_TYPE::COLUMN_ROW_BREAKER:
            return {std::string(Configure::ColumnRowBreaker()), 0.0f};
        case TARGET_TYPE::BOMB_BREAKER:
            return {std::string(Configure::GenericBombBreaker()), 0.0f};
        case TARGET_TYPE::X_BREAKER:
            return {std::string(Configure::GenericXBreaker()), 0.0f};
        case TARGET_TYPE::CAGE:
            return {std::string(Configure::Cage1()), 0.75f};
        case TARGET_TYPE::RAINBOW:
            return {std::string(Configure::CookieRainbow()), 0.0f};
        case TARGET_TYPE::GINGERBREAD:
            return {std::string(Configure::GingerbreadGeneric()), 0.0f};
        case TARGET_TYPE::CHOCOLATE:
            return {std::string(Configure::Chocolate1()), 0.0f};
        case TARGET_TYPE::ROCK_CANDY:
            return {std::string(Configure::RockCandyGeneric()), 0.0f};
        case TARGET_TYPE::NONE:
        case TARGET_TYPE::SCORE:
            break;
    }
    return {};
}

// Runs on the first frame, once the scene has bound the widgets and the level is loaded.
void UITarget::Start() {
    const LevelLoader* level = LevelLoader::instance;
    for (int slot = 1; slot <= 4; ++slot) {
        const TARGET_TYPE type = level ? level->TargetType(slot) : TARGET_TYPE::NONE;
        const int amount = level ? level->TargetAmount(slot) : 0;
        const int color = level ? level->TargetColor(slot) : 0;
        const Ref<GameObject> icon = IconOf(slot);
        const auto kind = static_cast<int>(type);
        // Only kinds 2 to 13 are shown as collectable targets; a slot with another kind is
        // switched off. The numeric test depends on the order of TARGET_TYPE, so a new type has to
        // fit this range as well as the switch in IconFor.
        if (kind < 2 || kind > 13) {
            // The icon's parent is the slot container, so this hides the amount and tick along
            // with the icon, and CentreShownSlots later skips the slot.
            if (icon && icon->parent()) icon->parent()->SetActive(false);
            continue;
        }
        SetShown(icon, true);
        SetShown(Amount(slot), true);
        SetShown(Tick(slot), false);
        const Icon choice = IconFor(type, color);
        if (UIImage* image = ImageOf(icon)) {
            // Without a registered template the icon keeps the picture it was built with.
            if (std::optional<Sprite> picture = TemplatePicture(choice.path)) image->sprite = *picture;
        }
        SetText(Amount(slot), std::to_string(amount));
        if (choice.scale > 0.0f) SetUniformScale(icon, choice.scale);
    }
    // Has to follow the loop, because the slots' active flags decide which ones are counted.
    CentreShownSlots();
}

// Spreads the visible slots evenly around the middle of their row, in slot order. A spacing of 0
// or less leaves them where they are.
void UITarget::CentreShownSlots() {
    if (slotSpacing <= 0.0f) return;
    std::vector<GameObject*> shown;
    for (int slot = 1; slot <= 4; ++slot) {
        const Ref<GameObject> icon = IconOf(slot);
        GameObject* container = icon ? icon->parent() : nullptr;
        if (container && container->activeSelf()) shown.push_back(container);
    }
    // With a spacing of 110, three slots have middle 1 and land at -110, 0 and 110; two have
    // middle 0.5 and land at -55 and 55.
    const float middle = static_cast<float>(shown.size() - 1) * 0.5f;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const float x = (static_cast<float>(k) - middle) * slotSpacing;
        // Through the rectangle, so that the place is kept when the screen changes size.
        if (auto* rt = shown[k]->GetComponent<RectTransform>()) {
            rt->SetAnchoredPosition(Vec2{x, rt->anchoredPosition().y});
        } else {
            const Vec3 p = shown[k]->localPosition();
            shown[k]->SetLocalPosition(Vec3{x, p.y, p.z});
        }
    }
}

// Takes one collected piece off a slot. A label of "3" becomes "2" and nothing else changes; "1"
// becomes "0", which swaps the amount for the tick and starts the pulse. Numbers outside 1 to 4
// and slots without a label are ignored.
void UITarget::UpdateTargetAmount(int target) {
    if (target < 1 || target > 4) return;
    const Ref<GameObject> amountWidget = Amount(target);
    UIText* label = TextOf(amountWidget);
    if (!label) return;
    int left = 0;
    // Refers to the label's own string, so parsing and logging must be done before the new amount
    // is written.
    const std::string& text = label->text;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), left);
    // The number has to fill the whole text: "12a" parses as 12 but stops at the "a", and an empty
    // text gives an error.
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
        // Only this component writes the label; read anything else as nothing left.
        Log("UITarget: slot " + std::to_string(target) + " shows \"" + text + "\", not an amount");
        // Clears a partly parsed value such as the 12 from "12a".
        left = 0;
    }
    left -= 1;
    label->text = std::to_string(left);
    if (left > 0) return;
    SetShown(amountWidget, false);
    SetShown(Tick(target), true);
    StartRoutine(wait(target));
}

// Steps through nine scales at 0.05 s each, about 0.45 s in all. The icon is held as a Ref across
// the waits, and SetUniformScale skips it if the object has gone meanwhile.
Routine UITarget::wait(int target) {
    const Ref<GameObject> icon = IconOf(target);
    for (float scale : kIconPulse) {
        SetUniformScale(icon, scale);
        co_await Wait(0.05f);
    }
    // The last pulse step is 1.1, so the icon needs this final write to settle.
    SetUniformScale(icon, 1.0f);
}

// Other numbers give an empty Ref, which the widget helpers treat as nothing to do.
Ref<GameObject> UITarget::IconOf(int target) const {
    switch (target) {
        case 1:
            return target1;
        case 2:
            return target2;
        case 3:
            return target3;
        case 4:
            return target4;
        default:
            return {};
    }
}

Ref<GameObject> UITarget::Amount(int target) const {
    switch (target) {
        case 1:
            return target1Amount;
        case 2:
            return target2Amount;
        case 3:
            return target3Amount;
        case 4:
            return target4Amount;
        default:
            return {};
    }
}

// The tick sits on the same corner of the slot as the amount, so Start and UpdateTargetAmount show
// one and hide the other.
Ref<GameObject> UITarget::Tick(int target) const {
    switch (target) {
        case 1:
            return target1Tick;
        case 2:
            return target2Tick;
        case 3:
            return target3Tick;
        case 4:
            return target4Tick;
        default:
            return {};
    }
}

}  // namespace crumble
