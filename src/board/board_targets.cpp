// Target counting: destroyed pieces, waffle layers, cages and collectibles at their exits, each shown
// flying to its slot in the top bar, and the score.
#include <algorithm>
#include <string>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_templates.h"
#include "board/board_util.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/curve.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace crumble {

using namespace board_util;

namespace {

// Key of the flights' stream of looks, and the curve parameter a flight covers.
constexpr std::uint64_t kFlightStream = 0x666c69676874ULL;
constexpr float kFlightLength = 0.4f;

std::string_view CookiePicture(int32_t c) {
    return ItemTemplateKey(ItemKind::CookieOfColor(c));
}

// Creates the flying object at `position`; a missing picture leaves it invisible but it still flies.
// Where a layer's picture stands in its cell (a waffle, a cage): the cell's place on the board.
Vec3 LayerPosition(Node* cell) {
    Board* b = cell ? cell->board.get() : nullptr;
    return b ? PointIn(cell->Placement(), b->NodeLocalPosition(cell->i, cell->j)) : Vec3{};
}

GameObject* MakeFlying(const char* name, Vec3 position, std::string_view picture, float scale) {
    World& world = World::Current();
    GameObject* obj = world.CreateObject(name);
    obj->SetPosition(position);
    if (scale != 1.0f) obj->SetLocalScale(Vec3{scale, scale, 0});
    auto* renderer = obj->AddComponent<SpriteRenderer>();
    renderer->SetSortingLayerName(board_sorting::kOnTopLayer);
    if (!picture.empty() && Resources::Has(picture)) renderer->sprite = Resources::LoadSprite(picture);
    return obj;
}

}  // namespace

void Board::CollectItem(Item* item) {
    if (!item) return;
    TARGET_TYPE kind;
    std::string_view picture;
    const char* name;
    if (item->IsCookie()) {
        kind = TARGET_TYPE::COOKIE, name = "Flying Cookie", picture = CookiePicture(item->color);
    } else if (item->IsGingerbread()) {
        kind = TARGET_TYPE::GINGERBREAD, name = "Flying Gingerbread",
        picture = Configure::GingerbreadGeneric();
    } else if (item->IsMarshmallow()) {
        kind = TARGET_TYPE::MARSHMALLOW, name = "Flying Marshmallow", picture = Configure::Marshmallow();
    } else if (item->IsChocolate()) {
        kind = TARGET_TYPE::CHOCOLATE, name = "Flying Chocolate", picture = Configure::Chocolate1();
    } else if (Item::IsColumnBreaker(item->type) || Item::IsRowBreaker(item->type)) {
        kind = TARGET_TYPE::COLUMN_ROW_BREAKER, name = "Flying Column Row Breaker",
        picture = Configure::ColumnRowBreaker();
    } else if (Item::IsBombBreaker(item->type)) {
        kind = TARGET_TYPE::BOMB_BREAKER, name = "Flying Bomb Breaker",
        picture = Configure::GenericBombBreaker();
    } else if (Item::IsXBreaker(item->type)) {
        kind = TARGET_TYPE::X_BREAKER, name = "Flying X Breaker", picture = Configure::GenericXBreaker();
    } else if (item->type == ITEM_TYPE::COOKIE_RAINBOW) {
        kind = TARGET_TYPE::RAINBOW, name = "Flying Rainbow", picture = Configure::CookieRainbow();
    } else if (item->IsRockCandy()) {
        kind = TARGET_TYPE::ROCK_CANDY, name = "Flying Rock Candy", picture = Configure::RockCandyGeneric();
    } else {
        return;
    }
    for (int slot = 1; slot <= 4; ++slot) {
        if (SlotType(slot) != kind || TargetLeft(slot) <= 0) continue;
        if (kind == TARGET_TYPE::COOKIE && SlotColor(slot) != item->color) continue;
        CountTarget(slot, item->node.get(), MakeFlying(name, item->Position(), picture, 1.0f));
        return;
    }
}

void Board::CollectWaffle(Waffle* waffle) {
    if (!waffle) return;
    for (int slot = 1; slot <= 4; ++slot) {
        if (SlotType(slot) != TARGET_TYPE::WAFFLE || TargetLeft(slot) <= 0) continue;
        CountTarget(
            slot, waffle->node.get(),
            MakeFlying("Flying Waffle", LayerPosition(waffle->node.get()), Configure::Waffle1(), 0.75f));
        return;
    }
}

void Board::CollectCage(Cage* cage) {
    if (!cage) return;
    for (int slot = 1; slot <= 4; ++slot) {
        if (SlotType(slot) != TARGET_TYPE::CAGE || TargetLeft(slot) <= 0) continue;
        CountTarget(slot, cage->node.get(),
                    MakeFlying("Flying Cage", LayerPosition(cage->node.get()), Configure::Cage1(), 0.75f));
        return;
    }
}

bool Board::CollectCollectible() {
    LevelLoader* level = Level();
    if (!level) return false;
    // A score target counts what the score still lacks. The resolve comes here after every fall, once
    // the destroyed pieces have scored and before the end of the turn reads the counters.
    for (int slot = 1; slot <= 4; ++slot) {
        if (SlotType(slot) != TARGET_TYPE::SCORE || TargetLeft(slot) <= 0) continue;
        const int32_t left = std::max(level->TargetAmount(slot) - score, 0);
        if (left >= TargetLeft(slot)) continue;
        TargetLeft(slot) = left;
        if (GameEvents::Wants("target"))
            GameEvents::Emit(
                "target",
                EventFields().Add("slot", slot).Add("left", left).Add("cell", EventCell(nullptr)).Take());
    }
    bool anySlot = false;
    for (int slot = 1; slot <= 4; ++slot) anySlot = anySlot || SlotType(slot) == TARGET_TYPE::COLLECTIBLE;
    if (!anySlot) return false;
    auto contains = [](const std::vector<int32_t>& list, int32_t v) {
        return std::find(list.begin(), list.end(), v) != list.end();
    };
    for (Item* item : GetListItems()) {
        if (!item || !item->IsCollectible() || !item->node || item->destroying) continue;
        const Node* cell = item->node.get();
        const bool onExit =
            (cell->i == level->row - 1 && contains(level->collectibleCollectColumnMarkers, cell->j)) ||
            contains(level->collectibleCollectNodeMarkers, NodeOrder(cell->i, cell->j));
        if (!onExit) continue;
        for (int slot = 1; slot <= 4; ++slot) {
            if (SlotType(slot) != TARGET_TYPE::COLLECTIBLE || SlotColor(slot) != item->color ||
                TargetLeft(slot) <= 0) {
                continue;
            }
            if (GameEvents::Wants("collect"))
                GameEvents::Emit(
                    "collect", EventFields().Add("cell", EventCell(cell)).Add("number", item->color).Take());
            CountTarget(slot, cell,
                        MakeFlying("Flying Collectible", item->Position(),
                                   ItemTemplatePath(ColorToCollectible(item->color)), 1.0f));
            item->Destroy(true);
            return true;
        }
    }
    return false;
}

void Board::CountTarget(int slot, const Node* cell, GameObject* flying) {
    TargetLeft(slot) -= 1;
    if (GameEvents::Wants("target"))
        GameEvents::Emit("target", EventFields()
                                       .Add("slot", slot)
                                       .Add("left", TargetLeft(slot))
                                       .Add("cell", EventCell(cell))
                                       .Take());
    RuleStep flight;
    flight.routine = RuleRoutine::CollectItemAnim;
    flight.slot = slot;
    flight.picture = Ref<GameObject>(flying);
    StartStep(std::move(flight));
}

// slot: the target slot (1 to 4) the flight lands in; picture: what flies, where drawn.
Board::StepEnd Board::CollectItemAnim(RuleStep& s) {
    if (s.stage != 0) {
        AudioMgr().CollectTargetAudio();
        if (s.slot >= 1 && s.slot <= 4 && UITarget) UITarget->UpdateTargetAmount(s.slot);
        if (s.picture) crumble::Destroy(s.picture.get());
        flyingItems -= 1;
        return StepEnd::Ends;
    }
    Ref<GameObject> target;
    switch (s.slot) {
        case 1:
            target = target1;
            break;
        case 2:
            target = target2;
            break;
        case 3:
            target = target3;
            break;
        case 4:
            target = target4;
            break;
        default:
            break;
    }
    // Counted from the start, so a resolve that checks for flights cannot miss one just begun.
    flyingItems += 1;
    const Vec3 start = Position(s.picture.get());
    // Without a slot object the flight ends where it started, so it still takes its time and lands.
    const Vec3 end = target ? Position(target.get()) : start;
    // The bend is looks only: drawn from a stream of its own, it leaves the rules' draws alone.
    Random looks = Rng().Stream(kFlightStream ^ (s.picture ? s.picture->id() : 0));
    AnimationCurve curveX{{0.0f, start.x}, {kFlightLength, end.x}};
    curveX.AddKey(kFlightLength * 0.5f, start.x + looks.Range(-2.0f, 2.0f));
    AnimationCurve curveY{{0.0f, start.y}, {kFlightLength, end.y}};
    curveY.AddKey(kFlightLength * 0.5f, start.y + looks.Range(-1.0f, 0.0f));
    // Each flight already in the air slows this one, so a burst lands one piece after another.
    const float duration = kFlightLength * (static_cast<float>(flyingItems) * 0.25f + 2.0f);
    if (GameObject* flying = s.picture.get()) {
        TweenOptions options;
        options.duration = duration;
        options.ease = Ease::Linear;
        Tweens::ValueTo(
            flying, 0.0f, kFlightLength,
            [flying, curveX, curveY](float d) {
                flying->SetPosition(Vec3{curveX.Evaluate(d), curveY.Evaluate(d), 0});
            },
            options);
    }
    // The landing is a deadline of its own, not the end of whichever frame passes it.
    return Wait(s, 1, duration);
}

}  // namespace crumble
