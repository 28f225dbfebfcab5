// A piece has no object of its own, yet the rules read its position to the bit (fall times, the
// "already there" test, where a refill starts): it must stand exactly where an object moved by
// tweens would, through moves, paths, stops, changes of cell and placements made mid-move.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/item.h"
#include "board/node.h"
#include "platform/headless/headless.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace crumble {
namespace {

std::string Show(Vec3 v) {
    std::ostringstream out;
    out.precision(9);
    out << v.x << ", " << v.y << ", " << v.z;
    return out.str();
}

bool Same(Vec3 a, Vec3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Acts in the frame's update, before its timed entries, where the board reads the finger.
class Prober : public Component {
  public:
    std::function<void()> onUpdate;

  protected:
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

// One piece and one plain object under the same cells, given the same moves at the same moments.
class Twins {
  public:
    explicit Twins(std::uint64_t seed) : backend_(seed), rng_(static_cast<std::uint32_t>(seed)) {}

    void Build() {
        World& w = backend_.world();
        GameObject* boardObject = w.CreateObject("Board");
        boardObject->SetPosition(Vec3{0.31f, -0.77f, 0});
        board_ = boardObject->AddComponent<Board>();
        board_->drawPieces = false;
        // Cells stand at the board's origin, as the board makes them; the object hangs under an object
        // of its cell, as a picture does.
        // The board slides as data; the twin's cells hang under an object that a tween slides.
        twinBoard_ = w.CreateObject("Twin board");
        twinBoard_->SetPosition(boardObject->position());
        for (int k = 0; k < 2; ++k) {
            cells_[k] = std::make_unique<Node>();
            cells_[k]->board = Ref<Board>(board_);
            cellObjects_[k] = w.CreateObject("Node", twinBoard_);
        }
        const Vec3 local{1.9f, -2.85f, 0};
        piece_ = board_->NewItem(cells_[0].get(), local);
        piece_->board = Ref<Board>(board_);
        object_ = w.CreateObject("Twin", cellObjects_[0]);
        object_->SetLocalPosition(local);
        w.CreateObject("Prober")->AddComponent<Prober>()->onUpdate = [this] {
            if (std::string d = Differ("in an update"); !d.empty()) failures_.push_back(d);
            if (Pick(4) == 0) Act();
        };
    }

    // Both in the same place, or a message saying where each is.
    std::string Differ(const char* when) const {
        const Vec3 a = piece_->Position();
        const Vec3 b = object_->position();
        if (Same(a, b)) return {};
        return std::string(when) + ": piece at " + Show(a) + ", object at " + Show(b);
    }

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    Vec3 SomePoint() { return Vec3{Uniform(-4.0f, 4.0f), Uniform(-4.0f, 4.0f), 0}; }
    // Durations of whole falls of a few cells, as the board makes them, and some odd ones.
    float SomeDuration() {
        static constexpr float kTimes[] = {0.08f, 0.16f, 0.2f, 0.24f, 0.0f, 0.37f, 0.1f};
        return kTimes[Pick(7)];
    }

    // One random change to both, made inside a timed entry or between frames.
    void Act() {
        const bool sliding = Now() <= slideEnd_;
        switch (sliding ? 2 + Pick(4) : Pick(6)) {
            case 0: {
                const Vec3 target = SomePoint();
                const float d = SomeDuration();
                piece_->MoveTo(target, d, {}, {}, true);
                Tweens::MoveTo(object_, target, Fall(d));
                // A move begun as one ends, in the entries of that same moment (a swap and its swap-back).
                if (Pick(2) == 0) board_->Invoke([this] { Act(); }, d);
                break;
            }
            case 1: {
                std::vector<Vec3> path;
                for (int k = Pick(3) + 1; k > 0; --k) path.push_back(SomePoint());
                const float d = SomeDuration();
                piece_->MoveAlong(path, d, {}, {}, true);
                Tweens::MoveAlong(object_, path, Fall(d));
                break;
            }
            case 2:
                piece_->StopFalls();
                Tweens::Stop(object_, "fall");
                break;
            case 3: {
                const int k = Pick(2);
                piece_->PlaceIn(cells_[k].get());
                object_->SetParent(cellObjects_[k], true);
                break;
            }
            case 4: {
                if (Pick(3) == 0) {
                    // The board slides, as a dead board's recolouring moves it out and back: with its
                    // pieces at rest, and none moving until it is back.
                    piece_->StopFalls();
                    Tweens::Stop(object_, "fall");
                    const float d = SomeDuration();
                    const Vec3 to = SomePoint();
                    board_->SlideTo(to, d, Ease::EaseOutBack);
                    TweenOptions slide = Fall(d);
                    slide.ease = Ease::EaseOutBack;
                    slide.name = "slide";
                    Tweens::MoveTo(twinBoard_, to, slide);
                    slideEnd_ = Now() + static_cast<double>(d);
                    break;
                }
                const Vec3 p = SomePoint();
                piece_->SetPosition(p);
                object_->SetPosition(p);
                break;
            }
            default:
                break;  // only looks
        }
        if (std::string d = Differ("right after a change"); !d.empty()) failures_.push_back(d);
    }

    void Play(int frames) {
        World::Scope scope(backend_.world());
        Build();
        for (int f = 0; f < frames && failures_.size() < 3; ++f) {
            if (Pick(3) == 0) Act();
            if (Pick(3) == 0) board_->Invoke([this] { Act(); }, Uniform(0.0f, 0.3f));
            static constexpr float kFrames[] = {1.0f / 60, 1.0f / 144, 1.0f / 29, 1e-4f, 0.05f};
            backend_.Step(kFrames[Pick(5)]);
            if (std::string d = Differ("after a frame"); !d.empty()) failures_.push_back(d);
        }
    }

    const std::vector<std::string>& failures() const { return failures_; }

  private:
    static TweenOptions Fall(float duration) {
        TweenOptions options;
        options.duration = duration;
        options.ease = Ease::Linear;
        options.name = "fall";
        return options;
    }

    HeadlessBackend backend_;
    std::mt19937 rng_;
    Board* board_ = nullptr;
    std::unique_ptr<Node> cells_[2];
    GameObject* cellObjects_[2] = {};
    GameObject* twinBoard_ = nullptr;
    Item* piece_ = nullptr;
    GameObject* object_ = nullptr;
    std::vector<std::string> failures_;
    double slideEnd_ = -1.0;

    double Now() { return backend_.world().clock().time; }
};

TEST(PieceMotion, StandsWhereAnObjectMovedByTweensWould) {
    const LogSink quiet = SetLogSink([](std::string_view) {});
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        Twins twins(seed);
        twins.Play(400);
        for (const std::string& f : twins.failures()) ADD_FAILURE() << "seed " << seed << ", " << f;
    }
    SetLogSink(quiet);
}

}  // namespace
}  // namespace crumble
