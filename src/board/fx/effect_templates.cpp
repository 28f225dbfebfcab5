/*
 * Builds the board's visual effects in code: particle bursts, sweeping stripe beams, a pulsing
 * cell highlight and the glow that marks a hinted piece. Small helpers each add one layer, such as
 * a flash, crumbs or a ring, to a root object, and each template combines several with its own
 * numbers. Colour numbers select both a catalogue path and a tone from a shared palette.
 * Registration ends by wrapping the none tile and the item templates, so those must already be
 * registered. Hints then find the glow child by name and animate it with a named tween.
 */
#include "board/fx/effect_templates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "board/board_templates.h"
#include "board/fx/fx_components.h"
#include "level/configure.h"
#include "platform/effects.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace crumble {

namespace {

// Colour numbers 1..6 in catalogue order, with the art's palette (light, mid, dark).
struct Tone {
    // Completes sprite names such as "fx/crumb_blue" and "fx/stripe_beam_blue", so it has to match
    // the art's file names.
    const char* word;
    Color light, mid, dark;
};
// Entry 0 is colour 1. The order must match the burst and stripe path tables in the board
// templates, or a cookie would burst in another cookie's colour.
const std::array<Tone, 6> kTones = {{
    {"blue", Color::Hex(0x9ad8ff), Color::Hex(0x3da2f2), Color::Hex(0x1f6fc4)},
    {"green", Color::Hex(0xb4f08a), Color::Hex(0x5cc83c), Color::Hex(0x2f9426)},
    {"orange", Color::Hex(0xffd08a), Color::Hex(0xff9a30), Color::Hex(0xe0680e)},
    {"purple", Color::Hex(0xdcb2ff), Color::Hex(0xa666ea), Color::Hex(0x7337c4)},
    {"red", Color::Hex(0xffa3a3), Color::Hex(0xf2464f), Color::Hex(0xc21f2e)},
    {"yellow", Color::Hex(0xfff6ad), Color::Hex(0xffd93a), Color::Hex(0xeba70d)},
}};

// Drawing order inside the effect layer.
enum Order {
    // Rings are drawn at this order + 1, between the glows and the puffs.
    kGlowOrder = 0,
    kPuffOrder = 2,
    kCrumbOrder = 5,
    kSparkOrder = 8,
    kBeamOrder = 10,
    kHeadOrder = 12
};

std::string LastSegment(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Turns the layer's name into the number that renderers and particle systems sort by in this
// world.
int EffectLayer(World& world) {
    return world.SortingLayerValue(board_sorting::kEffectLayer);
}

// An effect root: pooled effects return to the pool after `duration` seconds (0: until removed).
GameObject* Root(World& world, std::string_view path, float duration) {
    GameObject* root = world.CreateObject(LastSegment(path));
    // The duration should exceed the longest particle lifetime in the effect, or the root goes
    // back to the pool while particles are still visible. The templates below keep to this: the
    // cookie burst lasts 0.75 s and its crumbs at most 0.7 s.
    root->AddComponent<ParticleEffect>()->duration = duration;
    return root;
}

// Adds a child with its own particle system and returns it for the caller to tune. Fields a caller
// does not set keep the system's defaults.
ParticleSystem* Layer(GameObject* root, std::string sprite, int order) {
    // "fx/glow" names the child "glow". Without a slash, `npos + 1` wraps to 0 and the whole name
    // is used. The name has to be taken before the string is moved from below.
    GameObject* obj = root->world().CreateObject(sprite.substr(sprite.find('/') + 1), root);
    auto* ps = obj->AddComponent<ParticleSystem>();
    ps->sprite = std::move(sprite);
    ps->sortingLayer = EffectLayer(root->world());
    ps->sortingOrder = order;
    return ps;
}

// Adds a child with one unmoving sprite, for effects animated by a component instead of by
// particles.
SpriteRenderer* Still(GameObject* parent, const char* name, const char* sprite, int order) {
    GameObject* obj = parent->world().CreateObject(name, parent);
    auto* sr = obj->AddComponent<SpriteRenderer>();
    sr->sprite = Resources::LoadSprite(sprite);
    sr->sortingLayer = EffectLayer(parent->world());
    sr->sortingOrder = order;
    return sr;
}

std::string Crumb(const Tone& t) {
    return std::string("fx/crumb_") + t.word;
}

// A short glow where something burst.
void Flash(GameObject* root, Color c, float size, float grow, float life) {
    // A single particle with no speed, so it stays in place while it grows and fades. `grow`
    // multiplies the size: 0.55 with a factor of 2.0 ends at 1.1. The end colour differs only in
    // alpha, which keeps the hue steady during the fade.
    ParticleSystem* p = Layer(root, "fx/glow", kGlowOrder);
    p->burstCount = 1;
    p->lifetimeMin = p->lifetimeMax = life;
    p->speedMin = p->speedMax = 0.0f;
    p->startSizeMin = p->startSizeMax = size;
    p->endSizeFactor = grow;
    p->startColor = c;
    p->endColor = c.WithAlpha(0.0f);
}

// Bits of cookie thrown up and falling back under gravity.
void Crumbs(GameObject* root, std::string sprite, int count, float speed, float size) {
    // `speed` and `size` are upper limits: each crumb gets between 50% and 100% of the speed and
    // between 60% and 100% of the size. A speed of 3.2 therefore gives 1.6 to 3.2.
    ParticleSystem* p = Layer(root, std::move(sprite), kCrumbOrder);
    p->burstCount = count;
    p->lifetimeMin = 0.45f;
    p->lifetimeMax = 0.7f;
    p->speedMin = speed * 0.5f;
    p->speedMax = speed;
    p->angleMin = 10.0f;
    p->angleMax = 170.0f;  // mostly upwards, so they arc and drop
    p->spawnRadius = 0.18f;
    p->gravity = Vec2{0.0f, -9.0f};
    p->drag = 1.2f;
    p->startRotationMin = 0.0f;
    p->startRotationMax = 360.0f;
    p->spinMin = 180.0f;
    p->spinMax = 600.0f;
    p->startSizeMin = size * 0.6f;
    p->startSizeMax = size;
    p->endSizeFactor = 0.5f;
    // White leaves the crumb sprite in its own colours, so the tone comes from the choice of
    // sprite and not from a tint.
    p->startColor = Color::white;
    p->endColor = Color::white.WithAlpha(0.0f);
}

// Small bright stars around a burst.
void Sparkle(GameObject* root, Color c, int count, float speed, float size) {
    // No angle range is set, so the directions are the particle system's default. The strong drag
    // stops the stars close to the burst.
    ParticleSystem* p = Layer(root, "fx/spark", kSparkOrder);
    p->burstCount = count;
    p->lifetimeMin = 0.25f;
    p->lifetimeMax = 0.45f;
    p->speedMin = speed * 0.3f;
    p->speedMax = speed;
    p->spawnRadius = 0.2f;
    p->drag = 3.0f;
    p->startRotationMax = 90.0f;
    p->spinMin = 90.0f;
    p->spinMax = 240.0f;
    p->startSizeMin = size * 0.6f;
    p->startSizeMax = size;
    p->endSizeFactor = 0.2f;
    p->growTime = 0.06f;
    p->startColor = c;
    p->endColor = c.WithAlpha(0.0f);
}

// Fast streaks flying outwards.
void Streaks(GameObject* root, Color c, int count, float speed, float angleMin, float angleMax) {
    // Uses the same sprite as the sparkles, but turned along its flight and stretched 2.6 times so
    // it reads as a line. The angle range serves both full bursts (0 to 360) and the narrow jets
    // of the stripe beams.
    ParticleSystem* p = Layer(root, "fx/spark", kSparkOrder);
    p->burstCount = count;
    p->lifetimeMin = 0.22f;
    p->lifetimeMax = 0.4f;
    p->speedMin = speed * 0.55f;
    p->speedMax = speed;
    p->angleMin = angleMin;
    p->angleMax = angleMax;
    p->drag = 4.0f;
    p->alignToVelocity = true;
    p->stretch = 2.6f;
    p->startSizeMin = 0.16f;
    p->startSizeMax = 0.26f;
    p->endSizeFactor = 0.3f;
    p->startColor = c;
    p->endColor = c.WithAlpha(0.0f);
}

// A ring that grows from the centre.
void Ring(GameObject* root, Color c, float from, float to, float life) {
    ParticleSystem* p = Layer(root, "fx/ring", kGlowOrder + 1);
    p->burstCount = 1;
    p->lifetimeMin = p->lifetimeMax = life;
    p->speedMin = p->speedMax = 0.0f;
    p->startSizeMin = p->startSizeMax = from;
    // The system takes a factor and not a final size, so `from` must not be zero. Growing from 0.6
    // to 3.2 gives a factor of about 5.33.
    p->endSizeFactor = to / from;
    p->startColor = c;
    p->endColor = c.WithAlpha(0.0f);
}

// The closure runs long after this call, so it keeps its own copies of the path and the tone.
void RegisterCookieBurst(std::string_view path, const Tone& t) {
    std::string key(path);
    const Tone tone = t;
    Resources::RegisterTemplate(key, [key, tone](World& world) {
        GameObject* root = Root(world, key, 0.75f);
        Flash(root, tone.light.WithAlpha(0.8f), 0.55f, 2.0f, 0.22f);
        Crumbs(root, Crumb(tone), 9, 3.2f, 0.26f);
        Sparkle(root, Color::white, 5, 1.4f, 0.4f);
        return root;
    });
}

void RegisterBreakerBurst(std::string_view path, const Tone& t) {
    std::string key(path);
    const Tone tone = t;
    Resources::RegisterTemplate(key, [key, tone](World& world) {
        GameObject* root = Root(world, key, 0.9f);
        // The bomb clears the 3 x 3 block: the ring grows to cover it.
        Flash(root, tone.light.WithAlpha(0.95f), 1.0f, 2.8f, 0.3f);
        // Ends at 3.2 units, a little more than three cells of 0.95 (2.85). The white ring after
        // it is smaller and ends 0.1 s sooner, so the two appear as separate waves.
        Ring(root, tone.mid, 0.6f, 3.2f, 0.42f);
        Ring(root, Color::white.WithAlpha(0.8f), 0.4f, 2.4f, 0.32f);
        Crumbs(root, Crumb(tone), 16, 5.0f, 0.3f);
        Streaks(root, tone.light, 12, 7.0f, 0.0f, 360.0f);
        Sparkle(root, Color::white, 8, 2.5f, 0.5f);
        return root;
    });
}

void RegisterStripeBurst(std::string_view path, const Tone& t) {
    std::string key(path);
    const Tone tone = t;
    Resources::RegisterTemplate(key, [key, tone](World& world) {
        // The crumbs live up to 0.7 s, exactly the root's duration, so a longer crumb lifetime
        // would need a longer root as well.
        GameObject* root = Root(world, key, 0.7f);
        Flash(root, tone.light.WithAlpha(0.9f), 0.8f, 2.2f, 0.25f);
        Streaks(root, Color::white, 10, 6.0f, 0.0f, 360.0f);
        Crumbs(root, Crumb(tone), 7, 3.5f, 0.26f);
        return root;
    });
}

// The beam of a stripe: one cell wide, or three for the big stripe.
void RegisterStripeAnimation(std::string_view path, const Tone& t, bool big) {
    std::string key(path);
    const Tone tone = t;
    Resources::RegisterTemplate(key, [key, tone, big](World& world) {
        // This root has no `ParticleEffect`, unlike the bursts: the `StripeSweep` component runs
        // the effect.
        GameObject* root = world.CreateObject(LastSegment(key));
        auto* sweep = root->AddComponent<StripeSweep>();
        const std::string beam = std::string("fx/stripe_beam_") + tone.word;
        const Sprite beamSprite = Resources::LoadSprite(beam);
        // The sweep is given the sprite's natural size in units. A dimension of zero is replaced
        // by 0.48 or 9.6, so the sweep never receives a zero size.
        sweep->beamSpriteWidth = beamSprite.worldSize().x > 0.0f ? beamSprite.worldSize().x : 0.48f;
        sweep->beamSpriteLength = beamSprite.worldSize().y > 0.0f ? beamSprite.worldSize().y : 9.6f;
        // In cells of 0.95 units, 2.5 spans most of three rows or columns and 0.7 stays inside
        // one.
        sweep->width = big ? 2.5f : 0.7f;
        sweep->headSize = big ? 1.6f : 0.9f;
        sweep->sweepTime = big ? 0.32f : 0.26f;
        // The sweep refers to its parts through `Ref` handles, and all of them must be assigned
        // before `Restart` is called below.
        sweep->beam = Ref<GameObject>(Still(root, "Beam", beam.c_str(), kBeamOrder)->gameObject());
        sweep->headA = Ref<GameObject>(Still(root, "HeadA", "fx/glow", kHeadOrder)->gameObject());
        sweep->headB = Ref<GameObject>(Still(root, "HeadB", "fx/glow", kHeadOrder)->gameObject());
        sweep->flash = Ref<GameObject>(Still(root, "Flash", "fx/glow", kGlowOrder)->gameObject());
        sweep->tint = Color::white;
        // Sparks thrown along the beam both ways. They wait a moment, so that the sweep has measured
        // how far they may fly before they are worked out.
        for (float dir : {90.0f, 270.0f}) {
            // Each direction gets its own holder object, so that the sweep can refer to the two
            // sides separately. 90 degrees becomes SparksA and 270 degrees SparksB.
            GameObject* sparks = world.CreateObject(dir < 180.0f ? "SparksA" : "SparksB", root);
            // A jet 12 degrees wide around the direction: 84 to 96 for the first and 264 to 276
            // for the second.
            Streaks(sparks, tone.light, big ? 8 : 5, 8.0f, dir - 6.0f, dir + 6.0f);
            for (auto* ps : sparks->GetComponentsInChildren<ParticleSystem>(true)) ps->delay = 0.04f;
            (dir < 180.0f ? sweep->sparksA : sweep->sparksB) = Ref<GameObject>(sparks);
        }
        // Its parts exist only now: start from a hidden beam, as nothing updates it before it is drawn.
        sweep->Restart();
        return root;
    });
}

// Combines a white flash and ring with coloured stars. The stars live up to 0.85 s, inside the
// root's 1 s.
void RegisterRainbowBurst(std::string_view path) {
    std::string key(path);
    Resources::RegisterTemplate(key, [key](World& world) {
        GameObject* root = Root(world, key, 1.0f);
        Flash(root, Color::white.WithAlpha(0.95f), 1.0f, 3.0f, 0.35f);
        Ring(root, Color::white, 0.5f, 3.0f, 0.45f);
        // A star of every cookie colour.
        for (const Tone& tone : kTones) {
            // One system per tone, because a system has a single start colour. Six tones with four
            // stars each make 24 stars.
            ParticleSystem* p = Layer(root, "fx/star", kSparkOrder);
            p->burstCount = 4;
            p->lifetimeMin = 0.5f;
            p->lifetimeMax = 0.85f;
            p->speedMin = 2.0f;
            p->speedMax = 4.5f;
            p->drag = 2.2f;
            p->gravity = Vec2{0.0f, -2.0f};
            p->startRotationMax = 360.0f;
            p->spinMin = 120.0f;
            p->spinMax = 360.0f;
            p->startSizeMin = 0.28f;
            p->startSizeMax = 0.42f;
            p->endSizeFactor = 0.4f;
            p->growTime = 0.08f;
            p->startColor = tone.mid;
            p->endColor = tone.light.WithAlpha(0.0f);
        }
        Sparkle(root, Color::white, 8, 3.0f, 0.5f);
        return root;
    });
}

// The only burst here without a flash; the growing puffs take its place. They live up to 0.8 s of
// the root's 0.85 s.
void RegisterMarshmallowBurst(std::string_view path) {
    std::string key(path);
    Resources::RegisterTemplate(key, [key](World& world) {
        GameObject* root = Root(world, key, 0.85f);
        ParticleSystem* puff = Layer(root, "fx/puff", kPuffOrder);
        puff->burstCount = 7;
        puff->lifetimeMin = 0.5f;
        puff->lifetimeMax = 0.8f;
        puff->speedMin = 0.6f;
        puff->speedMax = 1.8f;
        puff->spawnRadius = 0.2f;
        puff->drag = 2.5f;
        puff->gravity = Vec2{0.0f, 0.6f};  // soft and light: it drifts up
        puff->startRotationMax = 360.0f;
        puff->spinMin = 20.0f;
        puff->spinMax = 90.0f;
        puff->startSizeMin = 0.35f;
        puff->startSizeMax = 0.55f;
        // Puffs double in size as they fade, so the largest goes from 0.55 to 1.1 units, just over
        // a cell.
        puff->endSizeFactor = 2.0f;
        puff->startColor = Color::Hex(0xfff0f6, 0.95f);
        puff->endColor = Color::Hex(0xffd1e6, 0.0f);
        Crumbs(root, "fx/crumb", 6, 2.4f, 0.2f);
        Sparkle(root, Color::Hex(0xffd1e6), 4, 1.2f, 0.35f);
        return root;
    });
}

// Puffs are few, half transparent and gone by 0.6 s, leaving the chunks, which last up to 0.7 s,
// as the main part.
void RegisterChocolateBurst(std::string_view path) {
    std::string key(path);
    Resources::RegisterTemplate(key, [key](World& world) {
        GameObject* root = Root(world, key, 0.85f);
        Flash(root, Color::Hex(0xd9a070, 0.6f), 0.6f, 1.8f, 0.2f);
        ParticleSystem* puff = Layer(root, "fx/puff", kPuffOrder);
        puff->burstCount = 3;
        puff->lifetimeMin = 0.4f;
        puff->lifetimeMax = 0.6f;
        puff->speedMin = 0.3f;
        puff->speedMax = 0.9f;
        puff->drag = 2.0f;
        puff->startSizeMin = 0.4f;
        puff->startSizeMax = 0.6f;
        puff->endSizeFactor = 1.8f;
        puff->startColor = Color::Hex(0x9a5f38, 0.55f);
        puff->endColor = Color::Hex(0x6e3c1f, 0.0f);
        Crumbs(root, "fx/chocolate_chunk", 11, 3.6f, 0.3f);
        return root;
    });
}

// The oven highlight: stays on its cell until the board removes it.
void RegisterBoosterActive(std::string_view path) {
    std::string key(path);
    Resources::RegisterTemplate(key, [key](World& world) {
        // Duration 0 keeps the effect from returning to the pool by itself; whoever places it must
        // remove it.
        GameObject* root = Root(world, key, 0.0f);
        SpriteRenderer* glow = Still(root, "Glow", "fx/glow", kGlowOrder);
        // Glow and ring each get their own `Pulse`, so they can differ in size, colour and
        // strength. The glow swells twice as much as the ring (0.12 against 0.06).
        auto* glowPulse = glow->gameObject()->AddComponent<Pulse>();
        glowPulse->baseScale = Vec3{1.3f, 1.3f, 1.0f};
        glowPulse->tint = Color::Hex(0xfff2b0);
        glowPulse->scaleAmount = 0.12f;
        SpriteRenderer* ring = Still(root, "Ring", "fx/ring", kGlowOrder + 1);
        auto* ringPulse = ring->gameObject()->AddComponent<Pulse>();
        ringPulse->baseScale = Vec3{0.85f, 0.85f, 1.0f};
        ringPulse->tint = Color::Hex(0xffd93a);
        ringPulse->scaleAmount = 0.06f;
        ringPulse->alphaMin = 0.7f;
        ringPulse->alphaMax = 1.0f;
        // Only the ring turns; the glow has no spin set here.
        ringPulse->spin = -60.0f;
        return root;
    });
}

// The ring grows from 0.4 to 1.8, a factor of 4.5, in 0.5 s, and the last particles are gone
// before the root's 0.7 s end.
void RegisterMovesRing(std::string_view path) {
    std::string key(path);
    Resources::RegisterTemplate(key, [key](World& world) {
        GameObject* root = Root(world, key, 0.7f);
        Ring(root, Color::Hex(0xffd93a), 0.4f, 1.8f, 0.5f);
        Flash(root, Color::Hex(0xfff6ad, 0.8f), 0.5f, 1.6f, 0.3f);
        Sparkle(root, Color::white, 6, 1.8f, 0.32f);
        return root;
    });
}

// Stars are thrown out and pulled down by a light gravity. Their longest life is 0.9 s, so the 1 s
// root outlasts them.
void RegisterStarExplode(std::string_view path) {
    std::string key(path);
    Resources::RegisterTemplate(key, [key](World& world) {
        GameObject* root = Root(world, key, 1.0f);
        Flash(root, Color::Hex(0xfff6ad, 0.9f), 0.9f, 2.2f, 0.35f);
        ParticleSystem* stars = Layer(root, "fx/star", kSparkOrder);
        stars->burstCount = 10;
        stars->lifetimeMin = 0.5f;
        stars->lifetimeMax = 0.9f;
        stars->speedMin = 2.0f;
        stars->speedMax = 4.0f;
        stars->drag = 2.5f;
        stars->gravity = Vec2{0.0f, -3.0f};
        stars->startRotationMax = 360.0f;
        stars->spinMin = 90.0f;
        stars->spinMax = 300.0f;
        stars->startSizeMin = 0.25f;
        stars->startSizeMax = 0.4f;
        stars->endSizeFactor = 0.3f;
        stars->startColor = Color::Hex(0xffd93a);
        stars->endColor = Color::Hex(0xfff6ad, 0.0f);
        Sparkle(root, Color::white, 6, 2.0f, 0.4f);
        return root;
    });
}

// The none tile as the board builds it, with the hole's picture for the pass-through kind.
void DressPassThroughTiles() {
    // Replaces the none tile's template with one that calls the old builder and then adds a
    // component. The tile must already be registered; if it is not, nothing happens.
    const std::string key(Configure::NoneTilePrefab());
    const TemplateBuilder* found = World::Current().resources().FindTemplate(key);
    if (!found) return;
    // The builder is copied because the pointer leads to the entry that is about to be registered
    // anew. Looking the key up from inside the wrapper would find the wrapper itself and recurse
    // without end.
    TemplateBuilder base = *found;
    Resources::RegisterTemplate(key, [base](World& world) {
        GameObject* obj = base(world);
        // Keeps the component single if the builder being wrapped has already added it.
        if (obj && !obj->GetComponent<PassThroughLook>()) obj->AddComponent<PassThroughLook>();
        return obj;
    });
}

}  // namespace

namespace {

// Serves both as the name of the glow's child object and as the name of its tween, so hints can be
// found and stopped without storing any state.
constexpr const char* kHintGlow = "Hint Glow";
constexpr float kGlowPeriod = 0.5f;  // seconds per breath

// Every piece carries an empty glow from the start: lighting it for a hint then makes no object,
// starts no component and sets no deadline, so the hint looks different without changing when any
// frame of a fast-forwarded play comes.
void GiveGlowTo(std::string_view path) {
    // Wraps an item's builder in the same way as the none tile's. A path with no builder is left
    // alone.
    const std::string key(path);
    const TemplateBuilder* found = World::Current().resources().FindTemplate(key);
    if (!found) return;
    TemplateBuilder base = *found;
    Resources::RegisterTemplate(key, [base](World& world) {
        GameObject* obj = base(world);
        // If two item types share a path, or the builder is wrapped twice, the inner wrapper has
        // already added the glow and this one adds no second.
        if (!obj || obj->Find(kHintGlow)) return obj;
        // Only a screen someone looks at shows the glow; a headless play makes no object for it.
        const Renderer* renderer = world.renderer();
        // Decided for each piece when it is built, not at registration. A piece built while
        // nothing draws has no glow, and the hint functions then do nothing for it.
        if (!renderer || !renderer->drawsEveryFrame()) return obj;
        GameObject* glow = world.CreateObject(kHintGlow, obj);
        auto* sr = glow->AddComponent<SpriteRenderer>();  // no picture until a hint lights it
        sr->SetSortingLayerName(board_sorting::kBoardLayer);
        // 10 - 1 = 9: above tiles, borders, waffles and the mask, but below every item, so the
        // halo never covers a neighbouring cookie.
        sr->sortingOrder = board_sorting::kItemBaseOrder - 1;  // a halo under this piece and its neighbours
        return obj;
    });
}

// The single way to reach a piece's glow. Null covers a null piece, a piece without a glow child
// and a child without a renderer, so callers test just one thing.
SpriteRenderer* GlowOf(GameObject* piece) {
    GameObject* glow = piece ? piece->Find(kHintGlow) : nullptr;
    return glow ? glow->GetComponent<SpriteRenderer>() : nullptr;
}

}  // namespace

// Colours outside 1 to 6, such as 0 for no colour, give the caller's fallback and never index the
// table.
Color CookieLightTone(int color, Color fallback) {
    return color >= 1 && color <= static_cast<int>(kTones.size())
               ? kTones[static_cast<std::size_t>(color - 1)].light
               : fallback;
}

// Lights the glow for `seconds` and then empties its sprite again. Calling it while a hint is
// already running starts the glow afresh.
void ShowHintGlow(GameObject* piece, float seconds) {
    SpriteRenderer* sr = GlowOf(piece);
    if (!sr || seconds <= 0.0f) return;
    GameObject* glow = sr->gameObject();
    // The old tween has to stop before the sprite is set; left running, it would fight over the
    // colour and scale and clear the new hint's sprite when it completed.
    Tweens::Stop(glow, kHintGlow);
    sr->sprite = Resources::LoadSprite("fx/glow");
    const Color tint = Color::Hex(0xffa814);
    // The piece may be destroyed while its glow is running. The callbacks hold a `Ref` and test
    // it, where a plain pointer would dangle.
    const Ref<SpriteRenderer> ref(sr);
    TweenOptions options;
    options.duration = seconds;
    options.ease = Ease::Linear;
    options.name = kHintGlow;
    options.onComplete = [ref](const TweenParams&) {
        if (ref) ref->sprite = Sprite{};
    };
    // Runs linearly from 0 to `seconds` over `seconds`, so `t` is simply the time elapsed. Another
    // easing would distort both the breathing and the fades.
    Tweens::ValueTo(
        glow, 0.0f, seconds,
        [ref, tint, seconds](float t) {
            if (!ref) return;
            // Breathes twice a second, faded in and out at the ends.
            const float wave = 0.5f - 0.5f * std::cos(t / kGlowPeriod * 2.0f * Mathf::PI);
            // The fades take 0.15 s each: at t = 0.075 this is 0.5, and it falls back to 0 at the
            // end. A hint shorter than 0.3 s never reaches full strength; one of 0.2 s peaks at
            // about 0.67.
            const float ends = Mathf::Clamp01(std::min(t, seconds - t) / 0.15f);
            // Alpha moves between 0.6 and 1.0 before the end fades. `wave` is 0 at t = 0, 1 at
            // 0.25 s and 0 again at 0.5 s, so the glow dims between breaths but does not vanish.
            ref->color = tint.WithAlpha((0.6f + 0.4f * wave) * ends);
            // Uses the same wave as the alpha, so the halo is largest (1.55) when it is brightest
            // and smallest (1.25) when it is dimmest.
            const float s = 1.25f + 0.3f * wave;
            ref->gameObject()->SetLocalScale(Vec3{s, s, 1.0f});
        },
        options);
}

// Ends a hint early. The sprite is cleared here directly instead of relying on the stopped tween's
// completion callback. Calling it with no hint showing changes nothing visible.
void HideHintGlow(GameObject* piece) {
    SpriteRenderer* sr = GlowOf(piece);
    if (!sr) return;
    Tweens::Stop(sr->gameObject(), kHintGlow);
    sr->sprite = Sprite{};
}

// Must run after the tiles and items are registered: the last two steps look up existing builders
// and silently pass over those they do not find.
void RegisterEffectTemplates() {
    for (std::size_t c = 0; c < kTones.size(); ++c) {
        // Array index 0 is colour number 1, the numbering that `EffectPath` expects.
        const int color = static_cast<int>(c) + 1;
        RegisterCookieBurst(EffectPath(BoardEffect::CookieBurst, color), kTones[c]);
        RegisterBreakerBurst(EffectPath(BoardEffect::BreakerBurst, color), kTones[c]);
        RegisterStripeBurst(EffectPath(BoardEffect::StripeBurst, color), kTones[c]);
        RegisterStripeAnimation(EffectPath(BoardEffect::StripeAnimation, color), kTones[c], false);
        RegisterStripeAnimation(EffectPath(BoardEffect::BigStripeAnimation, color), kTones[c], true);
    }
    RegisterRainbowBurst(Configure::RainbowExplosion());
    RegisterMarshmallowBurst(Configure::MarshmallowExplosion());
    RegisterChocolateBurst(Configure::ChocolateExplosion());
    RegisterBoosterActive(Configure::BoosterActive());
    RegisterMovesRing(Configure::RingExplosion());
    RegisterStarExplode(Configure::StarExplode());
    DressPassThroughTiles();
    // Covers the same item values as the registration of the item templates, so each item
    // registered there gets its glow wrapper.
    for (int t = 2; t < kItemTypeCount; ++t) GiveGlowTo(ItemTemplatePath(static_cast<ITEM_TYPE>(t)));
}

}  // namespace crumble
