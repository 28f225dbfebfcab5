#include "platform/render.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "platform/world_impl.h"

namespace crumble {

bool Bounds::Contains(Vec3 p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

void SpriteRenderer::SetSortingLayerName(std::string_view name) {
    sortingLayer = gameObject()->world().SortingLayerValue(name);
}

std::string SpriteRenderer::sortingLayerName() const {
    return gameObject()->world().SortingLayerName(sortingLayer);
}

Bounds SpriteRenderer::bounds() const {
    GameObject* o = gameObject();
    Vec3 s = o->lossyScale();
    Vec2 size = sprite.valid() ? sprite.worldSize() : Vec2{};
    float w = size.x * std::fabs(s.x), h = size.y * std::fabs(s.y);
    float r = o->rotation().z * Mathf::Deg2Rad;
    float c = std::fabs(std::cos(r)), sn = std::fabs(std::sin(r));
    return Bounds{o->position(), Vec3{w * c + h * sn, w * sn + h * c, 0.0f}};
}

namespace {

Camera* MainCameraOf(const World& world) {
    for (auto* c : world.impl().cameras)
        if (c->isActiveAndEnabled()) return static_cast<Camera*>(c);
    return nullptr;
}

struct Sorted {
    int layer, order;
    std::uint64_t id;
    std::size_t index;
};

void AddWorldItems(const World& world, DrawList& out) {
    Camera* cam = MainCameraOf(world);
    if (!cam) return;
    const auto& app = world.app();
    float screenH = static_cast<float>(app.screenHeight);
    float ppu = cam->PixelsPerUnit();
    std::vector<Sorted> keys;
    std::vector<DrawItem> items;
    auto add = [&](int layer, int order, std::uint64_t id, DrawItem d) {
        keys.push_back({layer, order, id, items.size()});
        items.push_back(std::move(d));
    };
    for (Component* c : world.impl().drawables) {
        if (!c->isActiveAndEnabled()) continue;
        GameObject* o = c->gameObject();
        if (auto* sr = dynamic_cast<SpriteRenderer*>(c)) {
            if (!sr->sprite.valid()) continue;
            Vec3 s = o->lossyScale();
            Vec3 p = cam->WorldToScreenPoint(o->position());
            DrawItem d;
            d.kind = DrawItem::Kind::Sprite;
            d.space = DrawItem::Space::World;
            d.image = sr->sprite.name;
            d.x = p.x;
            d.y = screenH - p.y;
            Vec2 size = sr->sprite.worldSize();
            d.width = size.x * std::fabs(s.x) * ppu;
            d.height = size.y * std::fabs(s.y) * ppu;
            d.rotation = -o->rotation().z;
            d.color = sr->color;
            d.flipX = sr->flipX != (s.x < 0.0f);
            d.flipY = sr->flipY != (s.y < 0.0f);
            d.sortingLayer = sr->sortingLayer;
            d.sortingOrder = sr->sortingOrder;
            d.objectId = o->id();
            d.objectName = o->name();
            add(sr->sortingLayer, sr->sortingOrder, c->id(), std::move(d));
        } else if (auto* tm = dynamic_cast<TextMesh*>(c)) {
            if (tm->text.empty()) continue;
            Vec3 s = o->lossyScale();
            Vec3 p = cam->WorldToScreenPoint(o->position());
            DrawItem d;
            d.kind = DrawItem::Kind::Text;
            d.space = DrawItem::Space::World;
            d.text = tm->text;
            d.x = p.x;
            d.y = screenH - p.y;
            d.rotation = -o->rotation().z;
            d.fontSize = static_cast<float>(tm->fontSize) * tm->characterSize / 100.0f * std::fabs(s.y) * ppu;
            d.alignment = tm->alignment;
            d.color = tm->color;
            d.sortingLayer = tm->sortingLayer;
            d.sortingOrder = tm->sortingOrder;
            d.objectId = o->id();
            d.objectName = o->name();
            add(tm->sortingLayer, tm->sortingOrder, c->id(), std::move(d));
        }
    }
    std::sort(keys.begin(), keys.end(), [](const Sorted& a, const Sorted& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.id < b.id;
    });
    out.reserve(out.size() + keys.size());
    for (auto& k : keys) out.push_back(std::move(items[k.index]));
}

void AddUIItems(const World& world, DrawList& out) {
    float screenH = static_cast<float>(world.app().screenHeight);
    detail::ForEachUIGraphic(world, [&](Graphic& g, float alpha, bool) {
        GameObject* o = g.gameObject();
        auto corners = detail::GraphicCorners(g);
        Vec3 center = (corners[0] + corners[2]) * 0.5f;
        float width = Vec3::Distance(corners[0], corners[3]);
        float height = Vec3::Distance(corners[0], corners[1]);
        DrawItem d;
        d.space = DrawItem::Space::Screen;
        d.x = center.x;
        d.y = screenH - center.y;
        d.width = width;
        d.height = height;
        d.rotation = -o->rotation().z;
        d.color = g.color;
        d.color.a *= alpha;
        d.objectId = o->id();
        d.objectName = o->name();
        if (auto* img = dynamic_cast<UIImage*>(&g)) {
            if (!img->sprite.valid()) return;
            d.kind = DrawItem::Kind::Sprite;
            d.image = img->sprite.name;
            if (img->preserveAspect && img->sprite.width > 0.0f && img->sprite.height > 0.0f &&
                width > 0.0f && height > 0.0f) {
                float aspect = img->sprite.width / img->sprite.height;
                if (width / height > aspect)
                    d.width = height * aspect;
                else
                    d.height = width / aspect;
            }
            if (img->type == ImageType::Filled) {
                d.filled = true;
                d.fillMethod = img->fillMethod;
                d.fillAmount = Mathf::Clamp01(img->fillAmount);
                d.fillOrigin = img->fillOrigin;
                d.fillClockwise = img->fillClockwise;
            }
        } else if (auto* raw = dynamic_cast<UIRawImage*>(&g)) {
            if (raw->texture.empty()) return;
            d.kind = DrawItem::Kind::RawImage;
            d.image = raw->texture;
        } else if (auto* text = dynamic_cast<UIText*>(&g)) {
            if (text->text.empty()) return;
            d.kind = DrawItem::Kind::Text;
            d.text = text->text;
            d.fontSize = static_cast<float>(text->fontSize) * std::fabs(o->lossyScale().y);
            d.alignment = text->alignment;
        } else {
            return;
        }
        out.push_back(std::move(d));
    });
}

}  // namespace

DrawList CollectDrawList(const World& world) {
    DrawList out;
    AddWorldItems(world, out);
    AddUIItems(world, out);
    return out;
}

}  // namespace crumble
