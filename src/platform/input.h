#pragma once

// Pointer (touch or mouse) and back key, the orthographic camera, and 2D point queries.
//
// Screen coordinates are pixels with the origin at the bottom-left corner and y pointing up (the
// usual engine convention; the UI canvas uses the same space). Backends convert their events.

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace crumble {

// Per-world input state. The backend queues events, each with the moment it happened (game time);
// the world takes them in the order queued, each in a frame of its own at its moment, once every
// deadline up to that moment has run (World::TickSeconds). An event without a moment comes with the
// next frame, at its end. So a quick tap is a press on one frame and a release on the next, and the
// moves of a drag come on the frames between, whatever the frame length.
class InputState {
  public:
    // Backend side, in the order the events happened. A moment already passed is taken at once, in
    // the next frame; one that is not a finite time counts as none.
    void QueuePointerDown(Vec2 screen, std::optional<double> moment = std::nullopt);
    void QueuePointerMove(Vec2 screen, std::optional<double> moment = std::nullopt);
    void QueuePointerUp(Vec2 screen, std::optional<double> moment = std::nullopt);
    void QueueBackKey(std::optional<double> moment = std::nullopt);
    // The mouse wheel turned by `notches` (positive: away from the user, which scrolls up).
    void QueueWheel(float notches, std::optional<double> moment = std::nullopt);
    // Input queued and not taken yet.
    bool HasQueued() const { return !queue_.empty(); }

    // Game side (button 0 is the pointer; other buttons never report).
    bool GetMouseButtonDown(int button) const { return button == 0 && down_; }
    bool GetMouseButton(int button) const { return button == 0 && held_; }
    bool GetMouseButtonUp(int button) const { return button == 0 && up_; }
    Vec3 mousePosition() const { return {position_.x, position_.y, 0.0f}; }
    bool GetBackKeyDown() const { return back_; }
    float wheelDelta() const { return wheel_; }

    // World side. Events queued without a moment get this one (the end of the frames about to run);
    // those queued later, while the frames run, wait for the next.
    void StampUnstamped(double moment);
    // The moment of the next event to take; none when the queue is empty or that event has no
    // moment yet.
    std::optional<double> NextMoment() const;
    // The moment of the event the frame after the next one takes, as NextMoment.
    std::optional<double> MomentAfterNext() const;
    // A new frame: with `take`, the next queued event applies in it (with the moves right behind it
    // at the same moment, which leave the pointer where the last of them is); without, no input.
    void BeginFrame(bool take);
    Vec2 pointerDelta() const { return delta_; }

  private:
    enum class Kind { Down, Move, Up, Back, Wheel };
    struct Event {
        Kind kind;
        Vec2 position;
        std::optional<double> moment;
    };
    void Queue(Kind kind, Vec2 position, std::optional<double> moment);
    // First in, first out over one buffer that is emptied, not freed, when the last event is taken: a
    // queue that keeps filling and draining allocates nothing once it has its size.
    class EventQueue {
      public:
        void push_back(const Event& e) { items_.push_back(e); }
        bool empty() const { return head_ == items_.size(); }
        std::size_t size() const { return items_.size() - head_; }
        const Event& front() const { return items_[head_]; }
        const Event& operator[](std::size_t k) const { return items_[head_ + k]; }
        void pop_front() {
            if (++head_ == items_.size()) {
                items_.clear();
                head_ = 0;
            }
        }
        auto begin() { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
        auto end() { return items_.end(); }

      private:
        std::vector<Event> items_;
        std::size_t head_ = 0;
    };
    EventQueue queue_;
    Vec2 position_{};
    Vec2 delta_{};
    bool down_ = false;
    bool held_ = false;
    bool up_ = false;
    bool back_ = false;
    float wheel_ = 0.0f;
};

// Static view of the current world's input, for game code.
class Input {
  public:
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vec3 mousePosition();
    // The back key (Escape on a desktop, the back button on phones) went down this frame.
    static bool GetBackKeyDown();
    // Notches the mouse wheel turned this frame (positive: scroll up).
    static float mouseScrollDelta();
};

// Orthographic camera: looks down -z at its object's x, y. orthographicSize is half the view
// height in world units; the width follows the screen's aspect.
class Camera : public Component {
  private:
    std::uint8_t RegistryKinds() const override { return detail::registry::kCamera; }

  public:
    float orthographicSize = 5.0f;
    Color backgroundColor = Color::black;

    float aspect() const;  // screen width / height
    // Screen pixels (see above) to world; z of the result = camera z + screen.z.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // Pixels per world unit on the current screen.
    float PixelsPerUnit() const;

    // The first created enabled camera on an active object of the current world, or null.
    static Camera* main();
};

class Collider2D : public Component {
  private:
    std::uint8_t RegistryKinds() const override { return detail::registry::kCollider; }

  public:
    Vec2 offset{};  // in the object's local space
    virtual bool OverlapPoint(Vec2 world) const = 0;
};

// Axis-aligned in its object's local space (it turns and scales with the object).
class BoxCollider2D : public Collider2D {
  public:
    Vec2 size{1.0f, 1.0f};
    bool OverlapPoint(Vec2 world) const override;
};

// Radius scaled by the larger of the object's world x and y scale.
class CircleCollider2D : public Collider2D {
  public:
    float radius = 0.5f;
    bool OverlapPoint(Vec2 world) const override;
};

class Physics2D {
  public:
    // The first enabled collider on an active object containing the point. "First" means the one
    // drawn on top: highest sorting layer, then highest sorting order of a SpriteRenderer on the
    // collider's object (no renderer counts as layer 0, order 0), then the most recently created
    // collider.
    static Collider2D* OverlapPoint(Vec2 world);
    static Collider2D* OverlapPoint(Vec3 world) { return OverlapPoint(world.xy()); }
    // All of them, in that order.
    static std::vector<Collider2D*> OverlapPointAll(Vec2 world);
};

}  // namespace crumble
