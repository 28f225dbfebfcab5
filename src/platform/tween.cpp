/*
 * Turns tween records into positions, rotations, scales and numbers, and moves them through their
 * life. A Tweens call builds a record through Make, and AddTween stores it and schedules its start
 * and, if it has one, its end. StartTween reads the start values, ApplyTweensAt re-evaluates what
 * is running, and EndTween sets the final value and calls back. Evaluation goes from absolute game
 * time through Progress and EaseValue to ApplyAt, with no step-by-step accumulation. Stopping just
 * sets a dead flag, and CompactTweens later erases the flagged records together with their index
 * entries.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/log.h"
#include "platform/world.h"
#include "platform/world_impl.h"

namespace crumble {

using detail::TweenKind;
using detail::TweenRec;

// The result may leave [0, 1] for the back easings, so callers must interpolate without clamping,
// as ApplyAt and PathPoint do.
float EaseValue(Ease ease, float p) {
    constexpr float pi = Mathf::PI;
    constexpr float c1 = 1.70158f;
    constexpr float c2 = c1 * 1.525f;
    constexpr float c3 = c1 + 1.0f;
    switch (ease) {
        case Ease::Linear:
            return p;
        case Ease::EaseInQuad:
            return p * p;
        case Ease::EaseOutQuad:
            return 1.0f - (1.0f - p) * (1.0f - p);
        case Ease::EaseInOutQuad:
            return p < 0.5f ? 2.0f * p * p : 1.0f - std::pow(-2.0f * p + 2.0f, 2.0f) / 2.0f;
        case Ease::EaseInCubic:
            return p * p * p;
        case Ease::EaseOutCubic:
            return 1.0f - std::pow(1.0f - p, 3.0f);
        case Ease::EaseInOutCubic:
            return p < 0.5f ? 4.0f * p * p * p : 1.0f - std::pow(-2.0f * p + 2.0f, 3.0f) / 2.0f;
        case Ease::EaseInSine:
            return 1.0f - std::cos(p * pi / 2.0f);
        case Ease::EaseOutSine:
            return std::sin(p * pi / 2.0f);
        case Ease::EaseInOutSine:
            return -(std::cos(pi * p) - 1.0f) / 2.0f;
        // The power alone does not reach the ends: 2^-10 is about 0.001, so without the guards at
        // 0 and 1 the exponential eases would start or finish slightly off target.
        case Ease::EaseInExpo:
            return p <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * p - 10.0f);
        case Ease::EaseOutExpo:
            return p >= 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * p);
        case Ease::EaseInOutExpo:
            if (p <= 0.0f) return 0.0f;
            if (p >= 1.0f) return 1.0f;
            return p < 0.5f ? std::pow(2.0f, 20.0f * p - 10.0f) / 2.0f
                            : (2.0f - std::pow(2.0f, -20.0f * p + 10.0f)) / 2.0f;
        // c3 - c1 is 1, which makes the curve end at 1. On the way it dips below 0: p = 0.5 gives
        // about 0.338 - 0.425 = -0.088.
        case Ease::EaseInBack:
            return c3 * p * p * p - c1 * p * p;
        case Ease::EaseOutBack:
            return 1.0f + c3 * std::pow(p - 1.0f, 3.0f) + c1 * std::pow(p - 1.0f, 2.0f);
        case Ease::EaseInOutBack:
            return p < 0.5f
                       ? (std::pow(2.0f * p, 2.0f) * ((c2 + 1.0f) * 2.0f * p - c2)) / 2.0f
                       : (std::pow(2.0f * p - 2.0f, 2.0f) * ((c2 + 1.0f) * (p * 2.0f - 2.0f) + c2) + 2.0f) /
                             2.0f;
        // Four parabolas with p shifted to the middle of each later one. Neighbours meet at 1: at
        // p = 1/2.75 the first gives 1, and the second gives 7.5625 * (0.5/2.75)^2 + 0.75 = 1.
        case Ease::EaseOutBounce: {
            constexpr float n1 = 7.5625f;
            constexpr float d1 = 2.75f;
            if (p < 1.0f / d1) return n1 * p * p;
            if (p < 2.0f / d1) {
                p -= 1.5f / d1;
                return n1 * p * p + 0.75f;
            }
            if (p < 2.5f / d1) {
                p -= 2.25f / d1;
                return n1 * p * p + 0.9375f;
            }
            p -= 2.625f / d1;
            return n1 * p * p + 0.984375f;
        }
    }
    return p;
}

namespace {

// Number of plays as a double, so that an endless loop can be infinity and flow through the
// comparisons and EndTime. `loops` is ignored for Once.
double Plays(const TweenOptions& o) {
    if (o.loop == LoopType::Once) return 1.0;
    return o.loops > 0 ? static_cast<double>(o.loops) : std::numeric_limits<double>::infinity();
}

// Linear progress of a single play at game time `time`.
float OnceProgress(double start, float duration, double time) {
    const double dur = static_cast<double>(duration);
    // Avoids dividing by zero; a zero-length play counts as finished at any time, even before its
    // start.
    if (dur <= 0.0) return 1.0f;
    return static_cast<float>(std::min(std::max(0.0, (time - start) / dur), 1.0));
}

// Linear progress of one play at game time `time`.
float Progress(const TweenRec& t, double time) {
    // Shared with MoveCurve::At, so that both compute the same bits.
    if (t.opt.loop == LoopType::Once) return OnceProgress(t.startTime, t.opt.duration, time);
    double dur = static_cast<double>(t.opt.duration);
    // A zero-length loop shows the state after its last play: an even number of ping-pong legs
    // ends back at the start. AddTween has already turned endless zero-length loops into Once, so
    // the cast does not meet infinity.
    if (dur <= 0.0)
        return t.opt.loop == LoopType::PingPong && static_cast<long long>(Plays(t.opt)) % 2 == 0 ? 0.f : 1.f;
    // `legs` counts plays since the start, with a fraction. With duration 0.5, 0.7 s after the
    // start gives legs 1.4, so leg 1 and frac 0.4; a ping-pong is then on its way back and returns
    // 0.6.
    double legs = std::max(0.0, (time - t.startTime) / dur);
    double plays = Plays(t.opt);
    double leg, frac;
    // At the end the last leg is held at its full length. Taking the floor here would give frac 0
    // and make a finished Restart jump back to its start.
    if (legs >= plays) {
        leg = plays - 1.0;
        frac = 1.0;
    } else {
        leg = std::floor(legs);
        frac = legs - leg;
    }
    switch (t.opt.loop) {
        case LoopType::Once:
            return static_cast<float>(std::min(legs, 1.0));
        case LoopType::Restart:
            return static_cast<float>(frac);
        case LoopType::PingPong:
            return static_cast<float>(std::fmod(leg, 2.0) >= 1.0 ? 1.0 - frac : frac);
    }
    return 1.0f;
}

// The point at fraction `u` of the path's length. `cum` must hold one running length per point. A
// `u` outside [0, 1], as back easings give, extends the first or last segment that has a length.
// With a single point or no length the last point is returned, with no points the origin.
Vec3 PathPoint(const std::vector<Vec3>& pts, const std::vector<float>& cum, float u) {
    if (pts.size() < 2 || cum.back() <= 0.0f) return pts.empty() ? Vec3{} : pts.back();
    float total = cum.back();
    float d = u * total;
    std::size_t seg;
    if (d <= 0.0f) {
        seg = 0;
    } else if (d >= total) {
        seg = pts.size() - 2;
    } else {
        // The first running length above d ends the segment. For lengths {0, 3, 7} and u = 0.5, d
        // is 3.5, the search finds index 2, seg is 1, and the point lies (3.5 - 3) / 4 = 0.125
        // along it.
        seg = static_cast<std::size_t>(std::upper_bound(cum.begin(), cum.end(), d) - cum.begin()) - 1;
        seg = std::min(seg, pts.size() - 2);
    }
    // Zero-length segments are skipped so the division below is safe.
    while (seg + 2 < pts.size() && cum[seg + 1] - cum[seg] <= 0.0f) ++seg;
    float len = cum[seg + 1] - cum[seg];
    // Reached when the path ends in repeated points: there is no later segment to move on to.
    if (len <= 0.0f) return pts[seg + 1];
    return Vec3::LerpUnclamped(pts[seg], pts[seg + 1], (d - cum[seg]) / len);
}

Vec3 PathPoint(const TweenRec& t, float u) {
    return PathPoint(t.path, t.cumulative, u);
}

// The path's running lengths from its first point.
std::vector<float> Cumulative(const std::vector<Vec3>& path) {
    std::vector<float> cumulative(1, 0.0f);
    for (std::size_t i = 1; i < path.size(); ++i)
        cumulative.push_back(cumulative.back() + Vec3::Distance(path[i - 1], path[i]));
    return cumulative;
}

void SetPos(TweenRec& t, Vec3 v) {
    if (t.opt.local)
        t.target->SetLocalPosition(v);
    else
        t.target->SetPosition(v);
}

void SetRot(TweenRec& t, Vec3 v) {
    if (t.opt.local)
        t.target->SetLocalRotation(v);
    else
        t.target->SetRotation(v);
}

// Sets the target to its state at `time`. StartTween must have filled `from` (and the path) first,
// and the caller must have checked that the object is alive.
void ApplyAt(TweenRec& t, double time) {
    float p = Progress(t, time);
    float e = EaseValue(t.opt.ease, p);
    switch (t.kind) {
        case TweenKind::Move:
        case TweenKind::MoveBy:
            SetPos(t, Vec3::LerpUnclamped(t.from, t.to, e));
            break;
        case TweenKind::MovePath:
            SetPos(t, PathPoint(t, e));
            break;
        case TweenKind::Scale:
            t.target->SetLocalScale(Vec3::LerpUnclamped(t.from, t.to, e));
            break;
        case TweenKind::Rotate:
            SetRot(t, Vec3::LerpUnclamped(t.from, t.to, e));
            break;
        case TweenKind::Shake: {
            // A decaying wobble, 8 swings per second of duration, back at rest when p reaches 1.
            float swings = std::max(1.0f, std::round(t.opt.duration * 8.0f));
            // Built on p, not the eased e. Duration 0.5 gives 4 swings; at p = 1/16 the sine is at
            // its peak and k is 15/16 of `to`, which holds the amplitude here. The factor 1 - p
            // makes the end exactly `from`.
            float k = (1.0f - p) * std::sin(2.0f * Mathf::PI * swings * p);
            SetRot(t, t.from + t.to * k);
            break;
        }
        case TweenKind::Value:
            if (t.onUpdate)
                detail::Guarded("tween update",
                                [&] { t.onUpdate(Mathf::LerpUnclamped(t.fromValue, t.toValue, e)); });
            break;
    }
}

// Infinity for endless loops. AddTween rules out zero duration with endless plays, which would
// give 0 times infinity, a NaN.
double EndTime(const TweenRec& t) {
    return t.startTime + static_cast<double>(t.opt.duration) * Plays(t.opt);
}

detail::WorldImpl* TweenWorld(GameObject* object, const char* what) {
    if (!object) {
        Log(std::string(what) + ": no object");
        return nullptr;
    }
    if (!object->RefToken()->alive) return nullptr;  // already torn down
    return &object->world().impl();
}

// Leaves `from` unset, because start values are read when the tween starts. `to` means different
// things by kind: a target, an offset for MoveBy, an amplitude for Shake. Gives an empty handle
// when there is no live object.
TweenHandle Make(GameObject* object, TweenKind kind, Vec3 to, const TweenOptions& options, const char* what) {
    auto* w = TweenWorld(object, what);
    if (!w) return {};
    auto rec = std::make_unique<TweenRec>();
    rec->kind = kind;
    rec->target = object;
    rec->life = object->RefToken();
    rec->opt = options;
    rec->to = to;
    return w->AddTween(std::move(rec));
}

}  // namespace

// Must run before At when there is a path, since it fills the running lengths. It also leaves
// `here` in front of `path`, so a curve that is begun again needs its bare points put back first.
void MoveCurve::Begin(Vec3 here, double time) {
    if (!(duration >= 0.0f) || !std::isfinite(duration)) duration = 0.0f;  // as a tween takes it
    from_ = here;
    start_ = time;
    if (!path.empty()) {
        path.insert(path.begin(), here);
        cumulative_ = Cumulative(path);
    }
}

Vec3 MoveCurve::At(double time) const {
    // Clamping to End() repeats what ApplyTweensAt and EndTween do with EndTime, so even the
    // rounding of the last moment agrees with a tween.
    const float e = EaseValue(ease, OnceProgress(start_, duration, std::min(time, End())));
    return path.empty() ? Vec3::LerpUnclamped(from_, to, e) : PathPoint(path, cumulative_, e);
}

namespace detail {

TweenHandle WorldImpl::AddTween(std::unique_ptr<TweenRec> rec) {
    auto& o = rec->opt;
    // The negated comparison also catches NaN, which `duration < 0` would let through.
    if (!(o.duration >= 0.0f) || !std::isfinite(o.duration)) o.duration = 0.0f;
    if (!(o.delay >= 0.0f) || !std::isfinite(o.delay)) o.delay = 0.0f;
    if (o.duration <= 0.0f && o.loop != LoopType::Once && o.loops <= 0)
        o.loop = LoopType::Once;  // endless zero-length loop
    rec->id = nextTweenId++;
    rec->startTime = now() + static_cast<double>(o.delay);
    // The list owns the record and the id index borrows this pointer. The record sits on the heap,
    // so growth of the list does not move it.
    TweenRec* t = rec.get();
    tweens.push_back(std::move(rec));
    tweenById.emplace(t->id, t);
    ++tweensOn[t->target];
    Schedule(t->startTime, EventKind::TweenStart, t->id);
    // Both deadlines are fixed here: at time 10, a delay of 0.5 and two plays of 1 s give a start
    // at 10.5 and an end at 12.5. An endless loop gets no end event, so its onComplete does not
    // run.
    double end = EndTime(*t);
    if (std::isfinite(end)) Schedule(end, EventKind::TweenEnd, t->id);
    return TweenHandle{t->id};
}

void WorldImpl::ApplyTweensAt(double time) {
    tweensAppliedAt = time;
    // The count is taken up front and the loop goes by index because an update callback may add
    // tweens: that can reallocate the list, and the new ones are not part of this pass.
    std::size_t n = tweens.size();
    for (std::size_t i = 0; i < n; ++i) {
        TweenRec& t = *tweens[i];
        if (t.dead || !t.started) continue;
        if (!t.life->alive) {
            t.dead = true;
            continue;
        }
        ApplyAt(t, std::min(time, EndTime(t)));
    }
}

void WorldImpl::StartTween(TweenRec& t, double time) {
    if (!t.life->alive) {
        t.dead = true;
        return;
    }
    t.started = true;
    GameObject* o = t.target;
    switch (t.kind) {
        case TweenKind::Move:
            t.from = t.opt.local ? o->localPosition() : o->position();
            break;
        case TweenKind::MoveBy:
            t.from = t.opt.local ? o->localPosition() : o->position();
            t.to = t.from + t.to;  // `to` held the offset until now
            break;
        case TweenKind::MovePath: {
            t.from = t.opt.local ? o->localPosition() : o->position();
            // With the current position in front, even a single given point makes a segment to
            // travel.
            t.path.insert(t.path.begin(), t.from);
            t.cumulative = Cumulative(t.path);
            break;
        }
        case TweenKind::Scale:
            t.from = o->localScale();
            break;
        case TweenKind::Rotate:
            t.from = t.opt.local ? o->localRotation() : o->rotation();
            // Rewrites the target as start plus shortest turn, so plain interpolation goes the
            // short way: from 350 to 10 becomes 350 to 370.
            t.to = {t.from.x + Mathf::DeltaAngle(t.from.x, t.to.x),
                    t.from.y + Mathf::DeltaAngle(t.from.y, t.to.y),
                    t.from.z + Mathf::DeltaAngle(t.from.z, t.to.z)};
            break;
        case TweenKind::Shake:
            t.from = t.opt.local ? o->localRotation() : o->rotation();
            break;
        case TweenKind::Value:
            break;
    }
    // Applied before onStart, so the callback sees the object already at its starting state.
    ApplyAt(t, time);
    if (t.opt.onStart) {
        // A tween starts once: its callback leaves it (the call may add tweens, not touch this one).
        TweenCallback cb = std::exchange(t.opt.onStart, TweenCallback{});
        TweenParams params = std::move(t.opt.onStartParams);
        Guarded("tween start callback", [&] { cb(params); });
    }
}

void WorldImpl::EndTween(TweenRec& t) {
    if (!t.life->alive) {
        t.dead = true;
        return;
    }
    // The end may be handled before the start has run; starting here still reads `from` and calls
    // onStart before completion.
    if (!t.started) StartTween(t, t.startTime);
    if (t.dead) return;  // stopped by its own start callback
    ApplyAt(t, EndTime(t));
    // Set before the callback, so that IsRunning and Count already treat this tween as finished
    // inside onComplete.
    t.dead = true;
    if (t.opt.onComplete) {
        TweenCallback cb = std::exchange(t.opt.onComplete, TweenCallback{});
        TweenParams params = std::move(t.opt.onCompleteParams);
        Guarded("tween complete callback", [&] { cb(params); });
    }
}

// Marks instead of erasing, since a callback may get here while ApplyTweensAt is walking the list.
// The per-object tally spares the scan for objects without tweens.
void WorldImpl::RemoveTweensOf(const GameObject* object) {
    if (!tweensOn.count(object)) return;
    for (auto& t : tweens)
        if (t->target == object) t->dead = true;
}

void WorldImpl::CompactTweens() {
    if (tweens.empty()) return;
    // Stable, so the survivors keep their creation order and a later tween on the same object
    // still overrides an earlier one. The dead records stay intact behind `keep`, where the loop
    // needs their id and target; the index entries must go before the records are freed.
    auto keep = std::stable_partition(tweens.begin(), tweens.end(), [](auto& t) { return !t->dead; });
    for (auto it = keep; it != tweens.end(); ++it) {
        tweenById.erase((*it)->id);
        Drop(tweensOn, (*it)->target);
    }
    tweens.erase(keep, tweens.end());
}

}  // namespace detail

TweenHandle Tweens::MoveTo(GameObject* object, Vec3 target, const TweenOptions& options) {
    return Make(object, TweenKind::Move, target, options, "MoveTo");
}

TweenHandle Tweens::MoveAlong(GameObject* object, std::vector<Vec3> points, const TweenOptions& options) {
    // No points: a move to where the object stands now, so duration and callbacks still take
    // effect. A null object is passed on for Make to log.
    if (points.empty())
        return Make(object, TweenKind::Move,
                    object ? (options.local ? object->localPosition() : object->position()) : Vec3{}, options,
                    "MoveAlong");
    auto h = Make(object, TweenKind::MovePath, points.back(), options, "MoveAlong");
    // The path has to be in place before StartTween runs, which puts the start position in front
    // of it and measures it.
    if (h) object->world().impl().tweenById[h.id]->path = std::move(points);
    return h;
}

TweenHandle Tweens::MoveBy(GameObject* object, Vec3 offset, const TweenOptions& options) {
    return Make(object, TweenKind::MoveBy, offset, options, "MoveBy");
}

TweenHandle Tweens::ScaleTo(GameObject* object, Vec3 target, const TweenOptions& options) {
    return Make(object, TweenKind::Scale, target, options, "ScaleTo");
}

TweenHandle Tweens::RotateTo(GameObject* object, Vec3 targetEuler, const TweenOptions& options) {
    return Make(object, TweenKind::Rotate, targetEuler, options, "RotateTo");
}

TweenHandle Tweens::ShakeRotation(GameObject* object, Vec3 amount, const TweenOptions& options) {
    return Make(object, TweenKind::Shake, amount, options, "ShakeRotation");
}

TweenHandle Tweens::ValueTo(GameObject* owner, float from, float to, std::function<void(float)> onUpdate,
                            const TweenOptions& options) {
    auto h = Make(owner, TweenKind::Value, {}, options, "ValueTo");
    if (h) {
        auto* t = owner->world().impl().tweenById[h.id];
        t->fromValue = from;
        t->toValue = to;
        t->onUpdate = std::move(onUpdate);
    }
    return h;
}

// The name must match exactly, so an empty one stops just the unnamed tweens, unlike Count, where
// empty means no filter.
void Tweens::Stop(GameObject* object, std::string_view name) {
    if (!object || !object->RefToken()->alive) return;
    for (auto& t : object->world().impl().tweens)
        if (t->target == object && t->opt.name == name) t->dead = true;
}

void Tweens::StopAll(GameObject* object) {
    if (!object || !object->RefToken()->alive) return;
    object->world().impl().RemoveTweensOf(object);
}

// A handle is a bare id looked up in the current world, so use it while the world that issued it
// is current. An id already compacted away is ignored.
void Tweens::Stop(TweenHandle handle) {
    World* w = World::TryCurrent();
    if (!w || !handle) return;
    auto it = w->impl().tweenById.find(handle.id);
    if (it != w->impl().tweenById.end()) it->second->dead = true;
}

bool Tweens::IsRunning(TweenHandle handle) {
    World* w = World::TryCurrent();
    if (!w || !handle) return false;
    auto it = w->impl().tweenById.find(handle.id);
    // A delayed tween counts as running. The flags are checked because a stopped tween stays in
    // the index until CompactTweens.
    return it != w->impl().tweenById.end() && !it->second->dead && it->second->life->alive;
}

int Tweens::Count(GameObject* object, std::string_view name) {
    if (!object || !object->RefToken()->alive) return 0;
    int n = 0;
    for (auto& t : object->world().impl().tweens)
        if (t->target == object && !t->dead && (name.empty() || t->opt.name == name)) ++n;
    return n;
}

}  // namespace crumble
