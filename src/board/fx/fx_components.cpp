#include "board/fx/fx_components.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "board/board.h"
#include "board/board_templates.h"
#include "board/node.h"
#include "board/tile.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/world.h"

namespace crumble {

namespace {

float EaseOutCubic(float p) {
    p = Mathf::Clamp01(p);
    const float q = 1.0f - p;
    return 1.0f - q * q * q;
}

void Tint(GameObject* obj, Color c) {
    if (!obj) return;
    if (auto* sr = obj->GetComponent<SpriteRenderer>()) sr->color = c;
}

}  // namespace

float DistanceToRectEdge(Vec2 from, Vec2 dir, Vec2 center, Vec2 half) {
    const Vec2 p = from - center;
    if (std::fabs(p.x) > half.x + 1e-4f || std::fabs(p.y) > half.y + 1e-4f) return 0.0f;
    float t = std::numeric_limits<float>::infinity();
    if (dir.x > 1e-6f) t = std::min(t, (half.x - p.x) / dir.x);
    if (dir.x < -1e-6f) t = std::min(t, (-half.x - p.x) / dir.x);
    if (dir.y > 1e-6f) t = std::min(t, (half.y - p.y) / dir.y);
    if (dir.y < -1e-6f) t = std::min(t, (-half.y - p.y) / dir.y);
    return std::isfinite(t) ? std::max(0.0f, t) : 0.0f;
}

// ---- StripeSweep ----

void StripeSweep::OnEnable() {
    Restart();
}

void StripeSweep::Restart() {
    start_ = world().clock().time;
    measured_ = false;
    reachA_ = reachB_ = 0.0f;
    Apply(0.0f);
}

float StripeSweep::LengthAt(float t, float reach) const {
    return reach * EaseOutCubic(sweepTime > 0.0f ? t / sweepTime : 1.0f);
}

float StripeSweep::WidthAt(float t) const {
    const float fadeStart = sweepTime + holdTime;
    if (t <= fadeStart) return 1.0f;
    return 1.0f - EaseOutCubic(fadeTime > 0.0f ? (t - fadeStart) / fadeTime : 1.0f);
}

float StripeSweep::AlphaAt(float t) const {
    const float fadeStart = sweepTime + holdTime;
    if (t <= fadeStart) return 1.0f;
    return Mathf::Clamp01(1.0f - (t - fadeStart) / std::max(fadeTime, 1e-3f));
}

float StripeSweep::ReachThroughCells(Vec2 from, Vec2 dir) const {
    Board* board = Board::Instance;
    const float size = Board::NodeSize();
    const Vec2 boardAt = board->gameObject()->position().xy();
    const Vec2 origin = boardAt + board->NodeLocalPosition(0, 0).xy();
    const int i = static_cast<int>(std::lround((origin.y - from.y) / size));
    const int j = static_cast<int>(std::lround((from.x - origin.x) / size));
    if (i < 0 || j < 0 || i >= board->Rows() || j >= board->Columns()) return -1.0f;
    // Rows count downwards; a diagonal steps both ways at once.
    auto step = [](float v) { return v > 0.38f ? 1 : (v < -0.38f ? -1 : 0); };
    const int di = -step(dir.y);
    const int dj = step(dir.x);
    int last = Tile::TileNode(board->GetNode(i, j)) ? 0 : -1;
    for (int k = 1;; ++k) {
        const int r = i + k * di, c = j + k * dj;
        if (r < 0 || c < 0 || r >= board->Rows() || c >= board->Columns() || (di == 0 && dj == 0)) break;
        if (Tile::TileNode(board->GetNode(r, c))) last = k;
    }
    if (last < 0) return 0.0f;
    const Vec2 far = boardAt + board->NodeLocalPosition(i + last * di, j + last * dj).xy();
    // The cell's outer edge along the line: half a cell straight, its corner on a diagonal.
    const float edge = 0.5f * size * (std::fabs(dir.x) + std::fabs(dir.y));
    return std::max(0.0f, Vec2::Dot(far - from, dir) + edge);
}

void StripeSweep::Measure() {
    measured_ = true;
    GameObject* obj = gameObject();
    const float angle = obj->rotation().z * Mathf::Deg2Rad;
    // Local +y and +x in the world.
    const Vec2 dir{-std::sin(angle), std::cos(angle)};
    const Vec2 side{std::cos(angle), std::sin(angle)};
    const Vec2 from = obj->position().xy();
    Board* board = Board::Instance;
    if (!board || board->Rows() <= 0 || board->Columns() <= 0) {
        reachA_ = reachB_ = fallbackReach;
        sideA_ = sideB_ = 0.5f * width;
        sideRoom_ = fallbackReach;
    } else {
        // The board sits at its object's origin with the grid centred on it.
        const Vec2 center = board->gameObject()->position().xy();
        const Vec2 half{0.5f * Board::NodeSize() * static_cast<float>(board->Columns()),
                        0.5f * Board::NodeSize() * static_cast<float>(board->Rows())};
        reachA_ = ReachThroughCells(from, dir);
        reachB_ = ReachThroughCells(from, -dir);
        if (reachA_ < 0.0f || reachB_ < 0.0f) {  // off the grid: its rectangle
            reachA_ = DistanceToRectEdge(from, dir, center, half);
            reachB_ = DistanceToRectEdge(from, -dir, center, half);
        }
        const float roomA = DistanceToRectEdge(from, side, center, half);
        const float roomB = DistanceToRectEdge(from, -side, center, half);
        sideRoom_ = std::min(roomA, roomB);
        sideA_ = std::min(0.5f * width, roomA);
        sideB_ = std::min(0.5f * width, roomB);
    }
    LimitSparks(sparksA.get(), reachA_);
    LimitSparks(sparksB.get(), reachB_);
}

void StripeSweep::LimitSparks(GameObject* sparks, float reach) const {
    if (!sparks) return;
    for (auto* ps : sparks->GetComponentsInChildren<ParticleSystem>(true)) {
        // The farthest a streak goes is speed (1 - e^(-drag life)) / drag, and its head is half its
        // length further: keep that inside the reach.
        const float life = ps->lifetimeMax;
        const float travel = ps->drag > 0.0f ? (1.0f - std::exp(-ps->drag * life)) / ps->drag : life;
        const float halfLength = 0.5f * ps->startSizeMax * ps->quadStretch();
        const float most = std::max(0.0f, reach - halfLength) / std::max(travel, 1e-3f);
        ps->speedMax = std::min(ps->speedMax, most);
        ps->speedMin = std::min(ps->speedMin, ps->speedMax);
    }
}

void StripeSweep::Apply(float t) {
    const float widthK = WidthAt(t);
    const float alpha = AlphaAt(t);
    // The beam's rounded ends reach a quarter of its width past its tips: the tips stop that much
    // short of the frame.
    const float shown = std::max(0.0f, sideA_ + sideB_);
    const float cap = 0.25f * shown;
    const float lenA = LengthAt(t, std::max(0.0f, reachA_ - cap));
    const float lenB = LengthAt(t, std::max(0.0f, reachB_ - cap));
    // One sprite from tip to tip: two halves meeting at the stripe would overlap their rounded ends
    // there and show a seam across the beam.
    if (GameObject* b = beam.get()) {
        const float len = lenA + lenB;
        b->SetActive(len > 0.01f && alpha > 0.0f && shown > 0.0f);
        // Off the middle when one side is cut by the frame (a wide beam along the board's edge).
        b->SetLocalPosition(Vec3{0.5f * (sideA_ - sideB_), 0.5f * (lenA - lenB), 0.0f});
        b->SetLocalScale(
            Vec3{shown * widthK / beamSpriteWidth, (len + shown * 0.5f) / beamSpriteLength, 1.0f});
        Tint(b, tint.WithAlpha(tint.a * alpha));
    }
    auto placeHead = [&](GameObject* head, float reach, float len, float sign) {
        if (!head) return;
        // The tip shines while it travels and fades once it reached the edge.
        const float travel = sweepTime > 0.0f ? Mathf::Clamp01(t / sweepTime) : 1.0f;
        const float headAlpha = travel < 1.0f ? 1.0f : Mathf::Clamp01(1.0f - (t - sweepTime) / 0.15f);
        // The glow shows out to about 0.4 of its picture's size: it shrinks as it nears the frame.
        const auto* sr = head->GetComponent<SpriteRenderer>();
        const float picture = sr && sr->sprite.worldSize().x > 0.0f ? sr->sprite.worldSize().x : 1.0f;
        const float room = std::max(0.0f, std::min(reach - len, sideRoom_));
        const float s = std::min(headSize * (0.8f + 0.2f * std::sin(t * 40.0f)), room / (0.4f * picture));
        head->SetActive(headAlpha > 0.0f && s > 0.01f);
        head->SetLocalPosition(Vec3{0.0f, sign * len, 0.0f});
        head->SetLocalScale(Vec3{s, s, 1.0f});
        Tint(head, Color::white.WithAlpha(headAlpha));
    };
    placeHead(headA.get(), reachA_, lenA, 1.0f);
    placeHead(headB.get(), reachB_, lenB, -1.0f);
    if (GameObject* f = flash.get()) {
        const float p = Mathf::Clamp01(t / 0.3f);
        f->SetActive(p < 1.0f);
        const float s = 0.6f + 1.4f * EaseOutCubic(p);
        f->SetLocalScale(Vec3{s, s, 1.0f});
        Tint(f, tint.WithAlpha(0.9f * (1.0f - p)));
    }
}

void StripeSweep::Update() {
    if (!measured_) Measure();
    Apply(static_cast<float>(world().clock().time - start_));
}

// ---- Pulse ----

void Pulse::OnEnable() {
    start_ = world().clock().time;
}

void Pulse::Update() {
    const float t = static_cast<float>(world().clock().time - start_);
    const float wave = 0.5f + 0.5f * std::sin(t / std::max(period, 0.05f) * 2.0f * Mathf::PI);
    GameObject* obj = gameObject();
    obj->SetLocalScale(baseScale * (1.0f + scaleAmount * wave));
    if (spin != 0.0f) obj->SetLocalRotation(Vec3{0.0f, 0.0f, std::fmod(spin * t, 360.0f)});
    const float a = Mathf::Lerp(alphaMin, alphaMax, wave);
    for (auto* sr : obj->GetComponentsInChildren<SpriteRenderer>(true))
        sr->color = tint.WithAlpha(tint.a * a);
}

// ---- PassThroughLook ----

void PassThroughLook::Start() {
    if (tileType != TILE_TYPE::PASS_THROUGH || GetComponent<SpriteRenderer>()) return;
    if (!Resources::HasSprite(kSprite)) return;
    auto* sr = gameObject()->AddComponent<SpriteRenderer>();
    sr->sprite = Resources::LoadSprite(kSprite);
    sr->SetSortingLayerName(board_sorting::kBoardLayer);
    sr->sortingOrder = board_sorting::kTileOrder;
}

}  // namespace crumble
