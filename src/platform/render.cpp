/*
 * Turns the world's active drawables into one flat list of draw items in screen coordinates with y
 * pointing down. CollectDrawList() adds the world items first, sorted and placed through the main
 * camera, then the UI items in the order the canvas walk reports them. Particle systems take part
 * in both passes through AddParticles(), which expands a system into one item per visible
 * particle. Sprite names are kept in a shared table that SpriteName points into, and the sprite
 * renderer's bounds are worked out here too.
 */
#include "platform/render.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <unordered_set>

#include "platform/input.h"
#include "platform/particles.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "platform/world_impl.h"

namespace crumble {

namespace {

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Names are few (the assets' paths) and never leave: the table only grows, and a text's address
// stays while others join.
struct NameTable {
    std::mutex mutex;
    std::unordered_set<std::string, NameHash, std::equal_to<>> names;
};

NameTable& Names() {
    static NameTable* table = new NameTable();  // outlives every static that holds a name
    return *table;
}

const std::string& NoName() {
    static const std::string empty;
    return empty;
}

}  // namespace

SpriteName::SpriteName(std::string_view name) {
    if (name.empty()) return;
    NameTable& table = Names();
    // Held over both the search and the insert, so two threads bringing the same new name end up
    // with one entry.
    std::lock_guard lock(table.mutex);
    auto it = table.names.find(name);
    if (it == table.names.end()) it = table.names.emplace(name).first;
    // Equal names share one address. It stays good after the lock is released because the set's
    // elements do not move on a rehash and nothing here erases them.
    text_ = &*it;
}

const std::string& SpriteName::str() const {
    return text_ ? *text_ : NoName();
}

bool Bounds::Contains(Vec3 p) const {
    Vec3 lo = min(), hi = max();
    // The edges count as inside. A sprite's bounds have no depth, so a point must match its z
    // exactly.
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
    // The upright box around the rotated sprite: a 2 by 1 sprite turned 90 degrees gives 1 by 2,
    // and at 45 degrees about 2.12 by 2.12. Without a valid sprite the box has no size and sits at
    // the object's position.
    return Bounds{o->position(), Vec3{w * c + h * sn, w * sn + h * c, 0.0f}};
}

namespace {

// The first active camera in the world's list wins. The result is null when none is active, so
// callers must check it.
Camera* MainCameraOf(const World& world) {
    for (auto* c : world.impl().cameras)
        if (c->isActiveAndEnabled()) return static_cast<Camera*>(c);
    return nullptr;
}

// What draws at one place in the sorted list: a sprite, a text, or every particle of one system.
struct Sorted {
    int layer, order;
    std::uint64_t id;
    enum class Kind { Sprite, Text, Particles } kind;
    Component* what;
};

// Where the main camera puts world points on the screen (y down), worked out once per list.
struct ScreenMap {
    Vec3 center;
    float ppu, halfWidth, halfHeight, height;
    Vec2 operator()(Vec3 p) const {
        // With the camera at the origin, 80 pixels per unit and a 720 by 1280 screen, the point
        // (1, 2) lands at x = 80 + 360 = 440 and y = 1280 - (160 + 640) = 480.
        return {(p.x - center.x) * ppu + halfWidth, height - ((p.y - center.y) * ppu + halfHeight)};
    }
};

// A system's world placement, folded with each particle the way a child object's would be.
struct Placement {
    Vec3 position, scale;
    float rotation;  // degrees about z
    float cos, sin;
    explicit Placement(const GameObject& o)
        : position(o.position()), scale(o.lossyScale()), rotation(o.rotation().z) {
        const float r = rotation * Mathf::Deg2Rad;
        cos = rotation == 0.0f ? 1.0f : std::cos(r);
        sin = rotation == 0.0f ? 0.0f : std::sin(r);
    }
    // Scales, then rotates, then moves, and the order matters: with position (5, 0), scale 2 and a
    // rotation of 90 degrees, the local point (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
    Vec3 Point(Vec2 local) const {
        const float x = scale.x * local.x, y = scale.y * local.y;
        return {position.x + x * cos - y * sin, position.y + x * sin + y * cos, position.z};
    }
};

// The particles of one system as draw items, each a quad of the particle's size along the sprite's
// longer side (world) or of a 100-unit UI picture (canvas), both stretched along its motion if asked.
void AddParticles(const ParticleSystem& ps, DrawItem::Space space, float alpha, const ScreenMap* map,
                  float screenH, std::vector<ParticleSample>& samples, DrawList& out) {
    // The buffer belongs to the caller and is cleared by SampleNow(), so one vector can serve
    // system after system.
    ps.SampleNow(samples);
    if (samples.empty()) return;
    const Sprite& sprite = ps.drawnSprite();
    if (!sprite.valid()) return;
    const GameObject& o = *ps.gameObject();
    const Placement place(o);
    const Vec2 spriteSize = sprite.worldSize();
    // The lower limit keeps the division by side below from hitting zero.
    const float side =
        space == DrawItem::Space::World ? std::max(0.001f, std::max(spriteSize.x, spriteSize.y)) : 100.0f;
    // World space requires a map, as the pixel size comes from it; the canvas pass gives null and
    // takes the fixed quad.
    const Vec2 quad = space == DrawItem::Space::World ? spriteSize * map->ppu : Vec2{100.0f, 100.0f};
    const float stretch = ps.quadStretch();
    // One item is filled with the shared fields and copied for each particle, so the loop must set
    // afresh every field that differs between particles.
    DrawItem d;
    d.kind = DrawItem::Kind::Sprite;
    d.space = space;
    d.image = sprite.name;
    d.objectId = o.id();
    d.objectName = o.name();
    if (space == DrawItem::Space::World) {
        d.sortingLayer = ps.sortingLayer;
        d.sortingOrder = ps.sortingOrder;
    }
    for (const ParticleSample& p : samples) {
        // A sprite of 2 by 1 units with a particle size of 0.5 gives k = 0.25, which at 80 pixels
        // per unit, unscaled and unstretched, is a quad of 40 by 20 pixels.
        const float k = p.size / side;
        const float sx = place.scale.x * k * stretch, sy = place.scale.y * k;
        const Vec3 at = place.Point(p.position);
        if (map) {
            const Vec2 screen = (*map)(at);
            d.x = screen.x;
            d.y = screen.y;
        } else {
            // On a canvas the placed point is already in screen units, so only y has to be turned
            // over.
            d.x = at.x;
            d.y = screenH - at.y;
        }
        // Sizes are kept positive; a negative scale is carried by the flip flags instead.
        d.width = quad.x * std::fabs(sx);
        d.height = quad.y * std::fabs(sy);
        // Turning the y axis over reverses the sense of rotation, hence the minus sign.
        d.rotation = -(place.rotation + p.rotation);
        d.color = p.color;
        d.color.a *= alpha;
        d.flipX = sx < 0.0f;
        d.flipY = sy < 0.0f;
        out.push_back(d);
    }
}

// A world item at its object's place with the fields every kind shares; `scale` gets the object's
// world scale.
DrawItem& PlaceWorldItem(const GameObject& o, DrawItem::Kind kind, const Camera& cam, float screenH,
                         DrawList& out, Vec3& scale) {
    scale = o.lossyScale();
    Vec3 p = cam.WorldToScreenPoint(o.position());
    // The reference points into the list, so callers must finish filling the item before anything
    // else is added.
    DrawItem& d = out.emplace_back();
    d.kind = kind;
    d.space = DrawItem::Space::World;
    d.x = p.x;
    d.y = screenH - p.y;
    d.rotation = -o.rotation().z;
    d.objectId = o.id();
    d.objectName = o.name();
    return d;
}

void AddSprite(const SpriteRenderer& sr, const Camera& cam, float ppu, float screenH, DrawList& out) {
    Vec3 s;
    DrawItem& d = PlaceWorldItem(*sr.gameObject(), DrawItem::Kind::Sprite, cam, screenH, out, s);
    d.image = sr.sprite.name;
    Vec2 size = sr.sprite.worldSize();
    d.width = size.x * std::fabs(s.x) * ppu;
    d.height = size.y * std::fabs(s.y) * ppu;
    d.color = sr.color;
    // A negative scale mirrors the sprite as well, so the two cancel out: flipX with an x scale of
    // -1 draws unflipped.
    d.flipX = sr.flipX != (s.x < 0.0f);
    d.flipY = sr.flipY != (s.y < 0.0f);
    d.sortingLayer = sr.sortingLayer;
    d.sortingOrder = sr.sortingOrder;
}

void AddText(const TextMesh& tm, const Camera& cam, float ppu, float screenH, DrawList& out) {
    Vec3 s;
    DrawItem& d = PlaceWorldItem(*tm.gameObject(), DrawItem::Kind::Text, cam, screenH, out, s);
    d.text = tm.text;
    // Size 100 with character size 1 and scale 1 gives one world unit, or 80 pixels at 80 per
    // unit. Only the y scale counts, so widening the object leaves the text as it is.
    d.fontSize = static_cast<float>(tm.fontSize) * tm.characterSize / 100.0f * std::fabs(s.y) * ppu;
    d.alignment = tm.alignment;
    d.color = tm.color;
    d.sortingLayer = tm.sortingLayer;
    d.sortingOrder = tm.sortingOrder;
}

void AddWorldItems(const World& world, DrawList& out) {
    Camera* cam = MainCameraOf(world);
    // Without an active camera there is no mapping to the screen, so the world adds nothing; the
    // UI pass still runs.
    if (!cam) return;
    const auto& app = world.app();
    float screenH = static_cast<float>(app.screenHeight);
    float ppu = cam->PixelsPerUnit();
    // What draws, sorted first; the items are then made straight into the list in that order.
    std::vector<Sorted> keys;
    for (Component* c : world.impl().drawables) {
        if (!c->isActiveAndEnabled()) continue;
        if (auto* sr = dynamic_cast<SpriteRenderer*>(c)) {
            if (sr->sprite.valid())
                keys.push_back({sr->sortingLayer, sr->sortingOrder, c->id(), Sorted::Kind::Sprite, c});
        } else if (auto* tm = dynamic_cast<TextMesh*>(c)) {
            if (!tm->text.empty())
                keys.push_back({tm->sortingLayer, tm->sortingOrder, c->id(), Sorted::Kind::Text, c});
        } else if (auto* ps = dynamic_cast<ParticleSystem*>(c)) {
            // Under a canvas the particles draw with the canvas.
            if (ps->isPlaying() && !ps->underCanvas())
                keys.push_back({ps->sortingLayer, ps->sortingOrder, c->id(), Sorted::Kind::Particles, c});
        }
    }
    // std::sort keeps no order among equals, so the id settles ties and the drawing order stays
    // the same from call to call.
    std::sort(keys.begin(), keys.end(), [](const Sorted& a, const Sorted& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.id < b.id;
    });
    const ScreenMap map{cam->gameObject()->position(), ppu, static_cast<float>(app.screenWidth) * 0.5f,
                        screenH * 0.5f, screenH};
    std::vector<ParticleSample> samples;
    // Counts one item per key; a particle system may add more, and the list then grows as needed.
    out.reserve(out.size() + keys.size());
    for (const Sorted& k : keys) {
        switch (k.kind) {
            case Sorted::Kind::Sprite:
                // The kind was recorded after a dynamic_cast succeeded on this same component, so
                // a static_cast is enough here. A new kind needs a branch in both places.
                AddSprite(static_cast<SpriteRenderer&>(*k.what), *cam, ppu, screenH, out);
                break;
            case Sorted::Kind::Text:
                AddText(static_cast<TextMesh&>(*k.what), *cam, ppu, screenH, out);
                break;
            case Sorted::Kind::Particles:
                AddParticles(static_cast<ParticleSystem&>(*k.what), DrawItem::Space::World, 1.0f, &map,
                             screenH, samples, out);
                break;
        }
    }
}

void AddUIItems(const World& world, DrawList& out) {
    float screenH = static_cast<float>(world.app().screenHeight);
    std::vector<ParticleSample> samples;
    // Particles go into the same list as the graphics, so the order of the walk's calls is the
    // order of the items.
    auto particles = [&](ParticleSystem& ps, float alpha) {
        AddParticles(ps, DrawItem::Space::Screen, alpha, nullptr, screenH, samples, out);
    };
    detail::ForEachUIDrawn(
        world,
        [&](Graphic& g, float alpha) {
            GameObject* o = g.gameObject();
            auto corners = detail::GraphicCorners(g);
            // The middle of two opposite corners is the rectangle's center wherever the object's
            // own position lies in it. The sizes are distances between corners, so they hold for a
            // rotated graphic too.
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
                // The item is added only at the end, so returning early leaves nothing behind in
                // the list.
                if (!img->sprite.valid()) return;
                d.kind = DrawItem::Kind::Sprite;
                d.image = img->sprite.name;
                if (img->preserveAspect && img->sprite.width > 0.0f && img->sprite.height > 0.0f &&
                    width > 0.0f && height > 0.0f) {
                    // Fits the sprite inside the rectangle by shrinking one side: a 200 by 100
                    // sprite in a 300 by 100 rectangle has aspect 2 against 3, so the width drops
                    // to 200. The center is unchanged, so the picture stays in the middle.
                    float aspect = img->sprite.width / img->sprite.height;
                    if (width / height > aspect)
                        d.width = height * aspect;
                    else
                        d.height = width / aspect;
                }
                if (img->type == ImageType::Filled) {
                    // Width and height remain those of the whole image; the share to show travels
                    // in these fields and is not cut out here.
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
                // No camera factor enters here, unlike AddText(): the object's world scale alone
                // sets the size.
                d.fontSize = static_cast<float>(text->fontSize) * std::fabs(o->lossyScale().y);
                d.alignment = text->alignment;
            } else {
                return;
            }
            out.push_back(std::move(d));
        },
        particles);
}

}  // namespace

DrawList CollectDrawList(const World& world) {
    DrawList out;
    AddWorldItems(world, out);
    AddUIItems(world, out);
    return out;
}

}  // namespace crumble
