/*
 * Maps item types and effects to resource paths and registers the builders that turn those paths
 * into board objects. Tables of Configure accessors are indexed by colour or by a type's offset in
 * its range, and the lookups return an empty path when nothing fits. RegisterBoardTemplates runs
 * once, loading sprite sizes first and then registering tiles, borders, items, icons and layers.
 * Registration builds no object: each builder runs when its template is used, and only then looks
 * up its sprite, so the sizes must be known before the first piece is built.
 */
#include "board/board_templates.h"

#include <array>
#include <string_view>

#include "board/fx/effect_templates.h"
#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
#include "level/configure.h"
#include "platform/effects.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/sprite_manifest.h"
#include "platform/storage.h"
#include "platform/world.h"

namespace crumble {

namespace {

using Accessor = std::string_view (*)();

// The item types of each family in the catalogue's order: cookie, column, row, bomb, X.
constexpr std::array<std::array<Accessor, 5>, 6> kFamilyTemplates = {{
    {&Configure::Cookie1, &Configure::Cookie1ColumnBreaker, &Configure::Cookie1RowBreaker,
     &Configure::Cookie1BombBreaker, &Configure::Cookie1XBreaker},
    {&Configure::Cookie2, &Configure::Cookie2ColumnBreaker, &Configure::Cookie2RowBreaker,
     &Configure::Cookie2BombBreaker, &Configure::Cookie2XBreaker},
    {&Configure::Cookie3, &Configure::Cookie3ColumnBreaker, &Configure::Cookie3RowBreaker,
     &Configure::Cookie3BombBreaker, &Configure::Cookie3XBreaker},
    {&Configure::Cookie4, &Configure::Cookie4ColumnBreaker, &Configure::Cookie4RowBreaker,
     &Configure::Cookie4BombBreaker, &Configure::Cookie4XBreaker},
    {&Configure::Cookie5, &Configure::Cookie5ColumnBreaker, &Configure::Cookie5RowBreaker,
     &Configure::Cookie5BombBreaker, &Configure::Cookie5XBreaker},
    {&Configure::Cookie6, &Configure::Cookie6ColumnBreaker, &Configure::Cookie6RowBreaker,
     &Configure::Cookie6BombBreaker, &Configure::Cookie6XBreaker},
}};

// Here and in the chocolate, rock candy and collectible tables, entries follow the numeric order
// of the item types, because ItemTemplateKey indexes them by the type's value minus the first of
// its range.
constexpr std::array<Accessor, 6> kGingerbread = {&Configure::Gingerbread1, &Configure::Gingerbread2,
                                                  &Configure::Gingerbread3, &Configure::Gingerbread4,
                                                  &Configure::Gingerbread5, &Configure::Gingerbread6};
constexpr std::array<Accessor, 6> kChocolate = {&Configure::Chocolate1, &Configure::Chocolate2,
                                                &Configure::Chocolate3, &Configure::Chocolate4,
                                                &Configure::Chocolate5, &Configure::Chocolate6};
constexpr std::array<Accessor, 6> kRockCandy = {&Configure::RockCandy1, &Configure::RockCandy2,
                                                &Configure::RockCandy3, &Configure::RockCandy4,
                                                &Configure::RockCandy5, &Configure::RockCandy6};
constexpr std::array<Accessor, 20> kCollectible = {
    &Configure::Collectible1,  &Configure::Collectible2,  &Configure::Collectible3,
    &Configure::Collectible4,  &Configure::Collectible5,  &Configure::Collectible6,
    &Configure::Collectible7,  &Configure::Collectible8,  &Configure::Collectible9,
    &Configure::Collectible10, &Configure::Collectible11, &Configure::Collectible12,
    &Configure::Collectible13, &Configure::Collectible14, &Configure::Collectible15,
    &Configure::Collectible16, &Configure::Collectible17, &Configure::Collectible18,
    &Configure::Collectible19, &Configure::Collectible20};

// These effect tables are indexed by colour minus 1, so their order fixes what a colour number
// shows: 1 is blue, 2 green, up to 6 for yellow.
constexpr std::array<Accessor, 6> kCookieBursts = {
    &Configure::BlueCookieExplosion,   &Configure::GreenCookieExplosion, &Configure::OrangeCookieExplosion,
    &Configure::PurpleCookieExplosion, &Configure::RedCookieExplosion,   &Configure::YellowCookieExplosion};
constexpr std::array<Accessor, 6> kBreakerBursts = {
    &Configure::BreakerExplosion1, &Configure::BreakerExplosion2, &Configure::BreakerExplosion3,
    &Configure::BreakerExplosion4, &Configure::BreakerExplosion5, &Configure::BreakerExplosion6};
constexpr std::array<Accessor, 6> kStripeBursts = {&Configure::ColRowBreaker1, &Configure::ColRowBreaker2,
                                                   &Configure::ColRowBreaker3, &Configure::ColRowBreaker4,
                                                   &Configure::ColRowBreaker5, &Configure::ColRowBreaker6};
constexpr std::array<Accessor, 6> kStripeAnims = {
    &Configure::ColumnBreakerAnimation1, &Configure::ColumnBreakerAnimation2,
    &Configure::ColumnBreakerAnimation3, &Configure::ColumnBreakerAnimation4,
    &Configure::ColumnBreakerAnimation5, &Configure::ColumnBreakerAnimation6};
constexpr std::array<Accessor, 6> kBigStripeAnims = {
    &Configure::BigColumnBreakerAnimation1, &Configure::BigColumnBreakerAnimation2,
    &Configure::BigColumnBreakerAnimation3, &Configure::BigColumnBreakerAnimation4,
    &Configure::BigColumnBreakerAnimation5, &Configure::BigColumnBreakerAnimation6};

// A cell piece is 95 px at 100 px per unit, one cell pitch.
constexpr float kCellPixels = 95.0f;

// Gives the object name from a path: "a/b/c" becomes "c", and a path without a slash is kept
// whole.
std::string LastSegment(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The sprite is looked up when the piece is built. An unknown path still gets a usable sprite of
// 95 by 95 pixels under its own name, so a missing picture never stops a piece from being built.
SpriteRenderer* AddSprite(GameObject* obj, std::string_view path, const char* layer, int order) {
    auto* renderer = obj->AddComponent<SpriteRenderer>();
    if (const Sprite* known = Resources::FindSprite(path))
        renderer->sprite = *known;
    else  // not in the art manifest: keep the name (the window shows a placeholder box) at the cell size
        renderer->sprite = Sprite{std::string(path), kCellPixels, kCellPixels};
    renderer->SetSortingLayerName(layer);
    renderer->sortingOrder = order;
    return renderer;
}

// The key and name are copied into the stored lambda, since the caller's view may point at a
// temporary string, as it does for the border paths. The build step gets the new object and the
// full key, so one builder can serve many paths.
template <class Build>
void Register(std::string_view path, Build build) {
    std::string key(path);
    std::string name = LastSegment(key);
    Resources::RegisterTemplate(key, [key, name, build](World& world) -> GameObject* {
        GameObject* obj = world.CreateObject(name);
        build(obj, key);
        return obj;
    });
}

// The layer is captured as a bare pointer, so it must be a constant that outlives the registered
// template, not the text of a temporary string.
void RegisterSpritePiece(std::string_view path, const char* layer, int order) {
    Register(path,
             [layer, order](GameObject* obj, const std::string& key) { AddSprite(obj, key, layer, order); });
}

void RegisterItem(std::string_view path) {
    Register(path, [](GameObject* obj, const std::string& key) {
        // Base + 3 is the order a resting item has after a swap, so a fresh piece and a settled
        // one draw at the same depth.
        AddSprite(obj, key, board_sorting::kBoardLayer, board_sorting::kItemBaseOrder + 3);
        auto* collider = obj->AddComponent<BoxCollider2D>();
        // Cells are 0.95 units apart, so a 0.9 collider leaves a gap of 0.05 between neighbours
        // and a point on the board touches at most one resting piece.
        collider->size = Vec2{0.9f, 0.9f};
        obj->AddComponent<ItemView>();
    });
}

void LoadSpriteManifest() {
    // The window's sprite store reads the same file through the same reader, so both skip the same
    // bad entries (each logged) and agree on what exists.
    const auto path = Resources::AssetsDir() / "assets" / "art" / "sprites.json";
    const std::optional<SpriteManifest> sprites = ReadSpriteManifestFile(path);
    // A manifest that cannot be read is not fatal: no sizes are registered, and AddSprite falls
    // back to the cell size for sprites it cannot find.
    if (!sprites) {
        Log("Board: sprites keep their names only");
        return;
    }
    for (const auto& [name, entry] : *sprites) {
        Sprite sprite;
        sprite.name = name;
        sprite.width = static_cast<float>(entry.width);
        sprite.height = static_cast<float>(entry.height);
        Resources::RegisterSprite(sprite);
    }
}

}  // namespace

std::string ItemTemplatePath(ITEM_TYPE type) {
    return std::string(ItemTemplateKey(type));
}

// Single types are tested first, then the coloured families, then the numbered ranges. A type that
// belongs to none gives an empty view, which RegisterBoardTemplates uses to skip it.
std::string_view ItemTemplateKey(ITEM_TYPE type) {
    if (type == ITEM_TYPE::COOKIE_RAINBOW) return Configure::CookieRainbow();
    if (type == ITEM_TYPE::MARSHMALLOW) return Configure::Marshmallow();
    if (const ItemKind::Family* f = ItemKind::FamilyOf(type)) {
        // Family colours count from 1 and rows from 0, so colour 3 reads row 2. The column is
        // found by comparing the type with the family's members; whatever is not one of the first
        // four is taken as the X breaker in column 4.
        const auto& row = kFamilyTemplates[static_cast<size_t>(f->color - 1)];
        const int kind = type == f->cookie   ? 0
                         : type == f->column ? 1
                         : type == f->row    ? 2
                         : type == f->bomb   ? 3
                                             : 4;
        return row[static_cast<size_t>(kind)]();
    }
    const int v = ItemKind::Value(type);
    // Each subtracted number is the value of the range's first type: value 31 gives 31 - 29 = 2,
    // the third gingerbread, and 60 gives 60 - 54 = 6, the seventh collectible. Renumbering the
    // item types means changing these offsets too.
    if (ItemKind::IsGingerbread(type)) return kGingerbread[static_cast<size_t>(v - 29)]();
    if (ItemKind::IsChocolate(type)) return kChocolate[static_cast<size_t>(v - 35)]();
    if (ItemKind::IsRockCandy(type)) return kRockCandy[static_cast<size_t>(v - 42)]();
    if (ItemKind::IsCollectible(type)) return kCollectible[static_cast<size_t>(v - 54)]();
    return {};
}

// A colour outside 1 to 6 gives an empty path instead of reading past the tables, so callers can
// pass the colour of a piece that has none.
std::string_view EffectPath(BoardEffect effect, int color) {
    if (color < 1 || color > 6) return {};
    const size_t c = static_cast<size_t>(color - 1);
    switch (effect) {
        case BoardEffect::CookieBurst:
            return kCookieBursts[c]();
        case BoardEffect::BreakerBurst:
            return kBreakerBursts[c]();
        case BoardEffect::StripeBurst:
            return kStripeBursts[c]();
        case BoardEffect::StripeAnimation:
            return kStripeAnims[c]();
        case BoardEffect::BigStripeAnimation:
            return kBigStripeAnims[c]();
    }
    return {};
}

void RegisterBoardTemplates() {
    // The node template doubles as the mark that registration was done: it is the first one
    // registered below, so a second call stops here.
    if (Resources::Has(Configure::NodePrefab())) return;
    LoadSpriteManifest();
    using namespace board_sorting;

    Register(Configure::NodePrefab(), [](GameObject*, const std::string&) {});
    for (Accessor tile :
         {&Configure::LightTilePrefab, &Configure::DarkTilePrefab, &Configure::NoneTilePrefab}) {
        Register(tile(), [](GameObject* obj, const std::string& key) {
            // The none tile stands for "no cell": it shows nothing.
            if (key != Configure::NoneTilePrefab()) AddSprite(obj, key, kBoardLayer, kTileOrder);
        });
    }
    // Border pieces: side fragment, then the two ends as the tile's neighbours decide.
    struct Side {
        Accessor folder;
        const char* s;
        // The fragments of the first end finish with an underscore and those of the second end do
        // not, because they are joined as they stand. The ends run left to right on the top and
        // bottom sides, and top to bottom on the others.
        std::array<const char*, 3> a;
        std::array<const char*, 3> b;
    };
    const std::array<Side, 4> sides = {{
        {&Configure::TileBorderTop,
         "top_",
         {"left_bevel_", "top_", "left_corner_"},
         {"right_bevel", "top", "right_corner"}},
        {&Configure::TileBorderBottom,
         "bottom_",
         {"left_bevel_", "bottom_", "left_corner_"},
         {"right_bevel", "bottom", "right_corner"}},
        {&Configure::TileBorderLeft,
         "left_",
         {"top_bevel_", "left_", "top_corner_"},
         {"bottom_bevel", "left", "bottom_corner"}},
        {&Configure::TileBorderRight,
         "right_",
         {"top_bevel_", "right_", "top_corner_"},
         {"bottom_bevel", "right", "bottom_corner"}},
    }};
    // Every first end is paired with every second end, giving 3 x 3 names a side and 36 in all.
    // For the top side, "top_", "left_bevel_" and "right_corner" give
    // "top_left_bevel_right_corner" after the folder.
    for (const Side& side : sides) {
        for (const char* a : side.a) {
            for (const char* b : side.b) {
                RegisterSpritePiece(std::string(side.folder()) + side.s + a + b, kBoardLayer, kBorderOrder);
            }
        }
    }
    RegisterSpritePiece(Configure::Mask(), kBoardLayer, kMaskOrder);
    // Walks the numeric type values, so a new type gets its template as soon as ItemTemplateKey
    // knows its path. Values without a path are passed over.
    for (int t = 2; t < kItemTypeCount; ++t) {
        const std::string path = ItemTemplatePath(static_cast<ITEM_TYPE>(t));
        if (!path.empty()) RegisterItem(path);
    }
    // These icons stand for a whole kind of piece, not one colour, and sit on the same top layer
    // as the pictures flying to the target slots.
    for (Accessor icon :
         {&Configure::GingerbreadGeneric, &Configure::RockCandyGeneric, &Configure::ColumnRowBreaker,
          &Configure::GenericBombBreaker, &Configure::GenericXBreaker, &Configure::StarGold}) {
        RegisterSpritePiece(icon(), kOnTopLayer, 0);
    }
    for (Accessor waffle : {&Configure::Waffle1, &Configure::Waffle2, &Configure::Waffle3})
        RegisterSpritePiece(waffle(), kBoardLayer, kWaffleOrder);
    RegisterSpritePiece(Configure::Cage1(), kBoardLayer, kCageOrder);
    RegisterSpritePiece(Configure::CollectibleBox(), kBoardLayer, kBoxOrder);

    // Bursts, stripe beams and the other effects of the catalogue.
    RegisterEffectTemplates();
}

}  // namespace crumble
