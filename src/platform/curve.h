#pragma once

#include <initializer_list>
#include <vector>

namespace crumble {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;   // slope arriving at the key
    float outTangent = 0.0f;  // slope leaving the key
};

// A value curve through (time, value) keys, cubic Hermite between keys, clamped to the first and
// last value outside the keys. Keys given to the constructor keep their tangents (0 = flat);
// AddKey(time, value) gives the new key a smooth slope through its neighbours.
class AnimationCurve {
  public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);
    explicit AnimationCurve(std::vector<Keyframe> keys);
    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Keys joined by straight lines (tangents = the slopes of the segments).
    static AnimationCurve Polyline(std::vector<Keyframe> keys);

    // Inserts in time order (a key at an existing time replaces it). Returns its index.
    int AddKey(float time, float value);
    int AddKey(Keyframe key);
    // Recomputes the tangents of key `index` as the smooth slope through its neighbours.
    void SmoothTangents(int index);

    float Evaluate(float t) const;
    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }

  private:
    void Sort();
    std::vector<Keyframe> keys_;
};

}  // namespace crumble
