/*
 * Keeps keys sorted by time with no two at the same time, and evaluates a cubic between the two
 * keys around the asked time. Constructors establish that order through Sort and AddKey preserves
 * it by inserting at the searched position; Evaluate depends on it for its binary search and its
 * division.
 */
#include "platform/curve.h"

#include <algorithm>

namespace crumble {

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) : keys_(keys) {
    Sort();
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    Sort();
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    return Polyline({Keyframe{t0, v0}, Keyframe{t1, v1}});
}

// Slopes are taken after the constructor has sorted and merged the keys, so they join neighbours
// in time: (0, 0) and (2, 4) give slope 2 on both facing tangents.
AnimationCurve AnimationCurve::Polyline(std::vector<Keyframe> keys) {
    AnimationCurve c(std::move(keys));
    auto& k = c.keys_;
    for (std::size_t i = 0; i + 1 < k.size(); ++i) {
        float dt = k[i + 1].time - k[i].time;
        float slope = dt > 0.0f ? (k[i + 1].value - k[i].value) / dt : 0.0f;
        k[i].outTangent = slope;
        k[i + 1].inTangent = slope;
    }
    return c;
}

// The sort must be stable: keys of equal time stay in the order given, which lets the later one
// overwrite the earlier below.
void AnimationCurve::Sort() {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // One key per time: the last given wins.
    std::vector<Keyframe> unique;
    for (const auto& k : keys_) {
        if (!unique.empty() && unique.back().time == k.time)
            unique.back() = k;
        else
            unique.push_back(k);
    }
    keys_ = std::move(unique);
}

int AnimationCurve::AddKey(Keyframe key) {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (it != keys_.end() && it->time == key.time) {
        *it = key;
    } else {
        it = keys_.insert(it, key);
    }
    return static_cast<int>(it - keys_.begin());
}

// Just the new key is smoothed; its neighbours keep their tangents.
int AnimationCurve::AddKey(float time, float value) {
    int i = AddKey(Keyframe{time, value});
    SmoothTangents(i);
    return i;
}

void AnimationCurve::SmoothTangents(int index) {
    if (index < 0 || index >= length()) return;
    auto i = static_cast<std::size_t>(index);
    float slope = 0.0f;
    // The key's own value plays no part: between (0, 0) and (2, 6) the slope is 3. An end key uses
    // itself as the absent neighbour, and a lone key is flat.
    if (keys_.size() >= 2) {
        const Keyframe& prev = keys_[i == 0 ? 0 : i - 1];
        const Keyframe& next = keys_[i + 1 < keys_.size() ? i + 1 : i];
        float dt = next.time - prev.time;
        slope = dt > 0.0f ? (next.value - prev.value) / dt : 0.0f;
    }
    keys_[i].inTangent = keys_[i].outTangent = slope;
}

float AnimationCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    float dt = b.time - a.time;
    float s = (t - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    // Hermite weights for s in 0..1. Tangents are slopes per unit of time, hence the factor dt.
    // Halfway between flat keys of 0 and 10, h00 and h01 are both 0.5, giving 5.
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace crumble
