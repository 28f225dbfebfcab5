/*
 * Drives a whole headless world and checks what the player sees and touches: camera conversion,
 * collider picking, queued pointer input, sorted draw lists, canvas layout, buttons and scroll
 * views. Two fixtures each own a backend and build small scenes in its world, one with a camera
 * and sprites, the other with a canvas and rects. A test edits the scene or queues input, runs
 * frames through the backend, then reads back positions, hits or the renderer's last list. One
 * test stands apart from the fixtures: it plays the same script of edits on two worlds with
 * different layout timing and compares what they show.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace crumble {
namespace {

class SceneFixture : public ::testing::Test {
  protected:
    // The camera stands at z -10, so a screen point given a depth of 10 converts to the z 0 plane,
    // where the pieces are placed.
    SceneFixture() {
        camera = world.CreateObject("Main Camera")->AddComponent<Camera>();
        camera->gameObject()->SetPosition({0, 0, -10});
    }
    // A 100 by 100 sprite at 100 pixels per unit covers one world unit. The creation order of
    // pieces matters to callers, because it settles ties between equal layer and order, in picking
    // as in drawing.
    GameObject* Piece(const char* name, Vec3 at, int layer, int order) {
        GameObject* o = world.CreateObject(name);
        o->SetPosition(at);
        auto* sr = o->AddComponent<SpriteRenderer>();
        sr->sprite = {name, 100, 100, 100};
        sr->sortingLayer = layer;
        sr->sortingOrder = order;
        o->AddComponent<BoxCollider2D>();
        return o;
    }
    // The backend must stay declared before the world: members are initialised in this order, and
    // the reference is taken from the backend.
    HeadlessBackend backend;
    World& world = backend.world();
    Camera* camera;
};

TEST_F(SceneFixture, CameraConvertsBothWays) {
    // 1280 px high, orthographic size 5: 128 px per unit, centre of the screen at the camera.
    EXPECT_FLOAT_EQ(camera->PixelsPerUnit(), 128.0f);
    EXPECT_FLOAT_EQ(camera->aspect(), 720.0f / 1280.0f);
    // Worked from the screen's centre at (360, 640): 128 px to the right is 1 unit, 256 px down is
    // -2 units, and depth 10 from z -10 gives z 0. Screen y grows upwards here, unlike in the draw
    // list.
    Vec3 w = camera->ScreenToWorldPoint({360 + 128, 640 - 256, 10});
    EXPECT_EQ(w, Vec3(1, -2, 0));
    EXPECT_EQ(camera->WorldToScreenPoint({1, -2, 0}).xy(), Vec2(488, 384));
    EXPECT_EQ(Camera::main(), camera);
    // The centre must follow the new size, so (540, 960) now maps to the camera's own x and y. The
    // depth passed is 0 this time, which is why z is left out of the comparison.
    backend.SetScreenSize(1080, 1920);
    EXPECT_EQ(camera->ScreenToWorldPoint({540, 960, 0}).xy(), Vec2(0, 0));
}

TEST_F(SceneFixture, OverlapPointPicksTheTopmostThenTheNewest) {
    GameObject* low = Piece("low", {0, 0, 0}, 0, 5);
    // Shifted by 0.3 but still over x 0.1, so both pieces lie under the probed point and sorting
    // has to choose: layer 1 with order 0 wins over layer 0 with order 5.
    GameObject* high = Piece("high", {0.3f, 0, 0}, 1, 0);
    EXPECT_EQ(Physics2D::OverlapPoint(Vec2{0.1f, 0})->gameObject(), high);  // layer beats order
    high->SetActive(false);
    EXPECT_EQ(Physics2D::OverlapPoint(Vec2{0.1f, 0})->gameObject(), low);
    GameObject* twin = Piece("twin", {0, 0, 0}, 0, 5);
    EXPECT_EQ(Physics2D::OverlapPoint(Vec2{0.1f, 0})->gameObject(), twin);  // same sorting: newest
    // Two hits, the low piece and its twin; the high one is inactive and is not counted.
    EXPECT_EQ(Physics2D::OverlapPointAll(Vec2{0.1f, 0}).size(), 2u);
    EXPECT_EQ(Physics2D::OverlapPoint(Vec2{3, 3}), nullptr);
    // Here the objects stay active and just their colliders are switched off, a second way out of
    // picking besides deactivating the object.
    low->GetComponent<BoxCollider2D>()->SetEnabled(false);
    twin->GetComponent<BoxCollider2D>()->SetEnabled(false);
    EXPECT_EQ(Physics2D::OverlapPoint(Vec2{0.1f, 0}), nullptr);
}

TEST_F(SceneFixture, CollidersFollowScaleAndTurn) {
    GameObject* bar = Piece("bar", {0, 0, 0}, 0, 0);
    bar->GetComponent<BoxCollider2D>()->size = {4, 1};
    // The 4 by 1 box now reaches 2 units up and down but 0.5 to each side, so 1.8 is inside along
    // y and outside along x.
    bar->SetLocalRotation({0, 0, 90});  // now tall and thin
    EXPECT_NE(Physics2D::OverlapPoint(Vec2{0, 1.8f}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint(Vec2{1.8f, 0}), nullptr);
    GameObject* disc = world.CreateObject("disc");
    disc->SetPosition({5, 0, 0});
    disc->SetLocalScale({2, 2, 1});
    // Radius 0.5 under a scale of 2 gives a world radius of 1, so the disc spans x 4 to 6; the
    // probes at 5.9 and 6.1 sit just either side of its edge.
    disc->AddComponent<CircleCollider2D>()->radius = 0.5f;
    EXPECT_NE(Physics2D::OverlapPoint(Vec2{5.9f, 0}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint(Vec2{6.1f, 0}), nullptr);
}

// Input queued between frames comes with the next frame, at its end: each event in a frame of its own
// there, after the frame that brings the clock to that moment.
TEST_F(SceneFixture, QueuedInputGetsAFrameEachAtTheNextFramesEnd) {
    // Stamps each event with the frame number and the clock, so a test can tell a separate frame
    // from a separate moment.
    struct Recorder : Component {
        std::vector<std::string> seen;
        void Update() override {
            const std::string at =
                "@" + std::to_string(Time::frameCount()) + " t=" + std::to_string(Time::time());
            if (Input::GetMouseButtonDown(0)) seen.push_back("down" + at);
            if (Input::GetMouseButtonUp(0)) seen.push_back("up" + at);
            if (Input::GetBackKeyDown()) seen.push_back("back" + at);
        }
    };
    auto* r = world.CreateObject("R")->AddComponent<Recorder>();
    backend.Press({100, 200});
    backend.Release();
    backend.BackKey();
    // One call, four frames: frame 1 moves the clock to 0.25, then the press, the release and the
    // back key take frames 2, 3 and 4 with the clock standing still.
    backend.Step(0.25f);
    EXPECT_EQ(r->seen,
              (std::vector<std::string>{"down@2 t=0.250000", "up@3 t=0.250000", "back@4 t=0.250000"}));
    EXPECT_EQ(Input::mousePosition().xy(), Vec2(100, 200));
    EXPECT_FALSE(world.input().HasQueued());
    backend.Step(0.25f);
    EXPECT_EQ(world.clock().frameCount, 5) << "a frame without input is one frame";
    // A moment that is no time comes with the next frame too, and holds up nothing behind it.
    world.input().QueuePointerMove({7, 8}, std::numeric_limits<double>::quiet_NaN());
    world.input().QueuePointerDown({7, 8}, std::numeric_limits<double>::infinity());
    backend.Step(0.25f);
    EXPECT_FALSE(world.input().HasQueued());
    // Frame 6 brings the clock to 0.75, the move with the NaN moment takes frame 7 and the press
    // at infinity takes frame 8.
    EXPECT_EQ(r->seen.back(), "down@8 t=0.750000");
}

TEST_F(SceneFixture, DrawListIsSortedByLayerOrderThenCreation) {
    // The position of a name in this list is the layer number used by the pieces below: "Effects"
    // is 2. Pieces are created out of order on purpose, so the expected a, c, b, d can come just
    // from sorting; b and c tie on layer and order, and c is older.
    world.SetSortingLayers({"Default", "Items", "Effects"});
    Piece("c", {0, 0, 0}, 1, 0);
    Piece("a", {0, 0, 0}, 0, 9);
    Piece("d", {0, 0, 0}, 2, -1);
    Piece("b", {0, 0, 0}, 1, 0);
    GameObject* hidden = Piece("hidden", {0, 0, 0}, 2, 5);
    // It would sort last if drawn, so its absence from the list shows that inactive objects are
    // left out.
    hidden->SetActive(false);
    backend.Step(0.01f);
    std::vector<std::string> order;
    for (const auto& d : backend.renderer().lastFrame()) order.push_back(d.objectName);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "b", "d"}));
    const DrawItem& a = backend.renderer().lastFrame().front();
    EXPECT_FLOAT_EQ(a.x, 360);
    EXPECT_FLOAT_EQ(a.y, 640);
    EXPECT_FLOAT_EQ(a.width, 128);  // 1 world unit
    auto* sr = world.FindObject("b")->GetComponent<SpriteRenderer>();
    sr->SetSortingLayerName("Effects");
    EXPECT_EQ(sr->sortingLayer, 2);
    EXPECT_EQ(sr->sortingLayerName(), "Effects");
    sr->gameObject()->SetLocalScale({2, 1, 1});
    Bounds bb = sr->bounds();
    EXPECT_EQ(bb.size, Vec3(2, 1, 0));
}

// The headless renderer is handed no list per frame; asked after a frame, it gets that frame's list,
// kept until the next frame. A renderer that draws every frame is still handed each one.
TEST_F(SceneFixture, HeadlessDrawListIsCollectedWhenAskedOncePerFrame) {
    GameObject* a = Piece("a", {0, 0, 0}, 0, 0);
    backend.Step(0.01f);
    ASSERT_EQ(backend.renderer().lastFrame().size(), 1u);
    EXPECT_FLOAT_EQ(backend.renderer().lastFrame()[0].x, 360);
    // The list was already collected by the reads above, so this move must not show in it before
    // another frame has run.
    a->SetPosition({1, 0, 0});
    EXPECT_FLOAT_EQ(backend.renderer().lastFrame()[0].x, 360) << "a frame's list stays until the next one";
    backend.Step(0.01f);
    EXPECT_FLOAT_EQ(backend.renderer().lastFrame()[0].x, 360 + 128);
    EXPECT_EQ(backend.renderer().framesDrawn(), 2);

    const auto shot = std::filesystem::path(::testing::TempDir()) / "headless-shot.txt";
    // The headless renderer's screenshot is text, one that names the sprite and its pixel
    // position: 360 + 128 = 488 across, still 640 down.
    ASSERT_TRUE(backend.renderer().SaveScreenshot(shot.string()));
    std::stringstream text;
    text << std::ifstream(shot).rdbuf();
    EXPECT_NE(text.str().find("sprite 'a' at 488,640"), std::string::npos) << text.str();

    // Stands for a renderer that draws: it keeps the length of each list handed to it, so a
    // skipped or repeated frame would show in the number of entries.
    struct Counting : Renderer {
        std::vector<std::size_t> sizes;
        void BeginFrame(const FrameInfo&) override {}
        void Draw(const DrawList& items) override { sizes.push_back(items.size()); }
        void EndFrame() override {}
        bool SaveScreenshot(const std::string&) override { return false; }
    } counting;
    world.SetRenderer(&counting);
    Piece("b", {0, 0, 0}, 0, 0);
    backend.RunFixed(2.0f / 60.0f);
    EXPECT_EQ(counting.sizes, (std::vector<std::size_t>{2, 2}));
    EXPECT_EQ(world.lastDrawList().size(), 2u);
    // The counting renderer is a local of this test, while the world belongs to the fixture and
    // outlives it. Without putting the backend's renderer back, the world would be left pointing
    // at a dead object.
    world.SetRenderer(&backend.renderer());
}

// A world with one canvas and no camera. At the starting screen of 720 by 1280 the canvas scale is
// 1, so canvas units and pixels are the same number in the expectations until a test resizes the
// screen.
class UITest : public ::testing::Test {
  protected:
    UITest() {
        canvasObject = world.CreateObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    // Both anchors are the same point, so the rect does not stretch with its parent: its size is
    // exactly sizeDelta, and the position is an offset from that point of the parent.
    GameObject* Box(const char* name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
        GameObject* o = world.CreateObject(name, parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->sizeDelta = size;
        rt->SetAnchoredPosition(pos);
        o->AddComponent<UIImage>()->sprite = {name, 10, 10, 100};
        return o;
    }
    HeadlessBackend backend;
    World& world = backend.world();
    GameObject* canvasObject;
    Canvas* canvas;
};

TEST_F(UITest, CanvasScalesTheReferenceLayout) {
    backend.Step(0.01f);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
    backend.SetScreenSize(1440, 2560);
    backend.Step(0.01f);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    EXPECT_EQ(canvasObject->position(), Vec3(720, 1280, 0));
    backend.SetScreenSize(720, 2560);  // half way between fitting width (1) and height (2), in log scale
    backend.Step(0.01f);
    // Width fits at 720 / 720 = 1 and height at 2560 / 1280 = 2. The mean of their base 2
    // logarithms is 0.5, and 2 to the power 0.5 is the expected scale.
    EXPECT_NEAR(canvas->scaleFactor(), std::sqrt(2.0f), 1e-5);
}

TEST_F(UITest, AnchorsFollowAScreenResize) {
    backend.Step(0.01f);
    GameObject* corner = Box("corner", canvasObject, {1, 1}, {-50, -50}, {100, 100});  // top-right
    backend.Step(0.01f);
    // The offset of -50 is to the box's centre: 720 - 50 = 670 and 1280 - 50 = 1230. With half its
    // size also 50, its outer corner lies exactly on the screen's corner.
    EXPECT_EQ(corner->position(), Vec3(670, 1230, 0));
    backend.SetScreenSize(720, 1600);  // taller: the canvas grows, the corner stays in the corner
    backend.Step(0.01f);
    float s = canvas->scaleFactor();
    Vec2 size = canvas->size();
    EXPECT_NEAR(size.y * s, 1600.0f, 1e-3);
    auto* rt = corner->GetComponent<RectTransform>();
    EXPECT_EQ(rt->anchoredPosition(), Vec2(-50, -50));
    auto corners = rt->GetWorldCorners();
    EXPECT_NEAR(corners[2].x, 720.0f, 1e-3);  // its top-right corner touches the screen's
    EXPECT_NEAR(corners[2].y, 1600.0f, 1e-3);
}

// Layout walks the rects only when something of theirs changed; a rect moved on quiet frames (by its
// local or its world position), or moved to another parent, must still keep its place when its
// parent is resized later.
TEST_F(UITest, AnchoringKeepsUpWithMovesAndNewParentsBetweenResizes) {
    GameObject* a = Box("a", canvasObject, {0.5f, 0.5f}, {-200, 0}, {200, 200});
    GameObject* b = Box("b", canvasObject, {0.5f, 0.5f}, {200, 0}, {200, 200});
    GameObject* moved = Box("moved", a, {1, 1}, {-20, -20}, {10, 10});  // top-right of a
    GameObject* carried = Box("carried", a, {1, 1}, {-30, -30}, {10, 10});
    GameObject* placed = Box("placed", b, {1, 1}, {-40, -40}, {10, 10});
    backend.RunFixed(3.0f / 60.0f);
    // False keeps the local position rather than the world position. Both parents have the same
    // size, so the anchored offset of (-30, -30) carries over unchanged.
    carried->SetParent(b, false);  // the same offset from b's top-right corner now
    backend.RunFixed(3.0f / 60.0f);
    moved->SetLocalPosition(moved->localPosition() + Vec3{10, 0, 0});
    backend.RunFixed(3.0f / 60.0f);
    placed->SetPosition(placed->position() + Vec3{0, -10, 0});  // by its world position
    backend.RunFixed(3.0f / 60.0f);
    // This resize is the real check. A parent's half size goes from 100 to 150, and a layout that
    // had missed one of the quiet moves would put that child back at its old offset.
    for (GameObject* parent : {a, b}) parent->GetComponent<RectTransform>()->sizeDelta = {300, 300};
    backend.Step(1.0f / 60.0f);
    EXPECT_EQ(moved->GetComponent<RectTransform>()->anchoredPosition(), Vec2(-10, -20));
    // Parent centre, plus the new half size, plus the offset: 360 - 200 + 150 - 10 = 300 across
    // and 640 + 150 - 20 = 770 up. The -10 is the first offset of -20 with the later move of 10
    // added.
    EXPECT_EQ(moved->position(), Vec3(360 - 200 + 150 - 10, 640 + 150 - 20, 0));
    EXPECT_EQ(carried->GetComponent<RectTransform>()->anchoredPosition(), Vec2(-30, -30));
    EXPECT_EQ(carried->position(), Vec3(360 + 200 + 150 - 30, 640 + 150 - 30, 0));
    EXPECT_EQ(placed->GetComponent<RectTransform>()->anchoredPosition(), Vec2(-40, -50));
}

// A world nobody watches skips the canvas layout on frames where it would do nothing. Whatever is
// read of its UI, between frames or inside them, must be what a world that lays out at the start of
// every frame shows, through edits of every kind the layout follows.
TEST(LazyLayout, EveryReadMatchesAWorldThatLaysOutEveryFrame) {
    // Edits and reads the layout from inside a frame, when asked to.
    struct Inside : Component {
        // Runs before the read in the same Update, so the corners recorded have to include an edit
        // made moments earlier in that frame.
        std::function<void()> edit;
        std::vector<Vec3> seen;
        RectTransform* watched = nullptr;
        void Update() override {
            if (edit) edit();
            if (watched)
                for (const Vec3& c : watched->GetWorldCorners()) seen.push_back(c);
        }
    };
    // One complete world with its own backend and the same UI tree. The flag adds a hook that lays
    // out the canvases at each frame's start, which makes that side the reference. The hook keeps
    // a pointer to this object, so a Side must stay where it was built.
    struct Side {
        HeadlessBackend backend;
        World& world = backend.world();
        GameObject* canvas;
        std::vector<GameObject*> boxes;
        Inside* inside;
        explicit Side(bool everyFrame) {
            if (everyFrame) world.AddFrameStartHook([this] { detail::LayoutCanvases(world); });
            canvas = world.CreateObject("Canvas");
            canvas->AddComponent<Canvas>();
            // Anchored to the whole canvas with a negative sizeDelta: at 720 by 1280 the panel is
            // 620 by 1080.
            GameObject* panel = Add("panel", canvas, {0, 0}, {1, 1}, {0, 0}, {-100, -200});  // inset
            Add("corner", panel, {1, 1}, {1, 1}, {-20, -30}, {40, 60});                      // top-right
            Add("bar", panel, {0, 1}, {1, 1}, {0, -10}, {-40, 20});                          // along the top
            Add("middle", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, 40}, {50, 50});
            // Needs the corner to be in the list already, since it is looked up by index. Being
            // two levels below the panel, it moves when either ancestor does.
            Add("deep", boxes[1], {0, 0}, {0, 0}, {5, 5}, {10, 10});  // in the corner's bottom-left
            Add("other", canvas, {0, 0}, {0, 0}, {200, 300}, {300, 200});
            inside = world.CreateObject("Inside")->AddComponent<Inside>();
        }
        GameObject* Add(const char* name, GameObject* parent, Vec2 min, Vec2 max, Vec2 at, Vec2 size) {
            GameObject* o = world.CreateObject(name, parent);
            auto* rt = o->AddComponent<RectTransform>();
            rt->anchorMin = min;
            rt->anchorMax = max;
            rt->sizeDelta = size;
            rt->SetAnchoredPosition(at);
            boxes.push_back(o);
            return o;
        }
        RectTransform* Rect(int i) {
            return boxes[static_cast<std::size_t>(i)]->GetComponent<RectTransform>();
        }
        // Everything a reader can ask of the UI: raw placements first, then the rects' queries.
        std::vector<float> Read() {
            // The order of reads matters: if a rect query came first and brought the layout up to
            // date, a stale raw position would no longer be noticed. Six boxes give 24 raw
            // numbers, 4 for the canvas and 72 from the queries, 100 in all.
            std::vector<float> out;
            for (GameObject* o : boxes) {
                const Vec3 lp = o->localPosition(), p = o->position();
                out.insert(out.end(), {lp.x, lp.y, p.x, p.y});
            }
            const Vec3 c = canvas->position(), s = canvas->lossyScale();
            out.insert(out.end(), {c.x, c.y, s.x, s.y});
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                auto* rt = Rect(static_cast<int>(i));
                for (const Vec3& corner : rt->GetWorldCorners()) out.insert(out.end(), {corner.x, corner.y});
                const Vec2 a = rt->anchoredPosition(), size = rt->rectSize();
                out.insert(out.end(), {a.x, a.y, size.x, size.y});
            }
            return out;
        }
    };
    Side lazy(false), eager(true);
    // Indexes into boxes, so the order must match the order of the Add calls in the constructor.
    enum Box { kPanel, kCorner, kBar, kMiddle, kDeep, kOther };

    // One entry of the script: the edit is made between frames, then the given number of frames
    // runs. With read false nothing is asked of the UI, so a change has to survive unread until a
    // later step looks.
    struct Step {
        const char* what;
        std::function<void(Side&)> edit;
        int frames;
        bool read;
    };
    auto nudge = [](GameObject* o, Vec3 by) { o->SetLocalPosition(o->localPosition() + by); };
    const std::vector<Step> steps = {
        {"first frames", [](Side&) {}, 2, true},
        {"screen resize", [](Side& s) { s.backend.SetScreenSize(720, 1600); }, 1, true},
        {"rect moved",
         [&](Side& s) {
             nudge(s.boxes[kCorner], {10, 0, 0});
         },
         2, false},
        {"parent resized, unread",
         [](Side& s) {
             // Comes while the corner's move from the step before is still unread; the corner must
             // keep its moved offset from the panel's new edge.
             s.Rect(kPanel)->sizeDelta = {-60, -300};
         },
         3, false},
        {"child moved by its world position",
         [](Side& s) {
             s.boxes[kDeep]->Translate({0, 7, 0});
         },
         1, true},
        {"anchors changed",
         [](Side& s) {
             s.Rect(kCorner)->anchorMin = {0.5f, 1};
             s.Rect(kCorner)->pivot = {1, 1};
         },
         1, true},
        {"anchor copied from another rect",
         [](Side& s) { s.Rect(kCorner)->anchorMax = s.Rect(kMiddle)->anchorMax; }, 1, true},
        {"resize and move together",
         [&](Side& s) {
             s.backend.SetScreenSize(1080, 1920);
             nudge(s.boxes[kBar], {0, -4, 0});
         },
         2, true},
        {"new parent", [](Side& s) { s.boxes[kDeep]->SetParent(s.boxes[kOther], false); }, 1, false},
        {"new parent resized",
         [](Side& s) {
             s.Rect(kOther)->sizeDelta = {500, 100};
         },
         2, true},
        {"canvas matches height",
         [](Side& s) { s.canvas->GetComponent<Canvas>()->matchWidthOrHeight = 1.0f; }, 1, true},
        {"canvas scaled by hand",
         [](Side& s) {
             s.canvas->SetLocalScale({3, 3, 1});
         },
         1, true},
        {"edited and read inside frames",
         [&](Side& s) {
             s.inside->watched = s.Rect(kDeep);
             // The counter is shared through a pointer because the lambda's own copies are const,
             // and it lives as long as the edit does. Each side makes its own when the step is
             // applied to it.
             auto n = std::make_shared<int>(0);  // frames seen
             s.inside->edit = [&s, n] {
                 // The width is 250, 260 and 270 over the three frames, so the deep box's parent
                 // changes each time its corners are read. On the second frame the middle box is
                 // stretched as well.
                 s.Rect(kOther)->sizeDelta = {250.0f + static_cast<float>(*n) * 10.0f, 250};
                 if (++*n == 2) s.Rect(kMiddle)->StretchToParent();
             };
         },
         3, true},
        {"canvas hidden through a resize",
         [](Side& s) {
             // Ends the recording, so the number of corners checked at the end depends on the one
             // step above and not on how many frames follow.
             s.inside->edit = nullptr;
             s.inside->watched = nullptr;
             s.canvas->SetActive(false);
             s.backend.SetScreenSize(900, 1600);
         },
         2, false},
        {"canvas back", [](Side& s) { s.canvas->SetActive(true); }, 1, true},
        {"tweened",
         [](Side& s) {
             // Two worlds are alive at once, so this side's world is made the current one while
             // the tween is started.
             World::Scope scope(s.world);
             // 0.05 s is three frames of 1/60 s. The step runs six, so the move is over before the
             // next step resizes the screen.
             Tweens::MoveBy(s.boxes[kMiddle], {40, -40, 0}, {.duration = 0.05f, .ease = Ease::Linear});
         },
         6, false},
        {"resized after the tween", [](Side& s) { s.backend.SetScreenSize(720, 1280); }, 1, true},
    };
    // One world's whole run after the other's: layout fields count their changes for every world,
    // so the other world's edits must not wake this one's layout.
    auto run = [&steps](Side& side) {
        std::vector<std::vector<float>> reads;
        for (const Step& step : steps) {
            step.edit(side);
            side.backend.RunFixed(static_cast<float>(step.frames) / 60.0f);
            // An unread step still adds an empty entry, which keeps the results lined up with the
            // steps when they are compared and named.
            reads.push_back(step.read ? side.Read() : std::vector<float>{});
        }
        return reads;
    };
    const auto expected = run(eager);
    const auto got = run(lazy);
    // Floats are compared exactly, with no tolerance: the lazy world has to reach the very same
    // numbers, not just close ones.
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(got[i], expected[i]) << steps[i].what;
    // Three frames of four corners each. The count guards the next comparison, which two empty
    // lists would also pass.
    EXPECT_EQ(lazy.inside->seen.size(), 12u);
    EXPECT_EQ(lazy.inside->seen, eager.inside->seen);
}

TEST_F(UITest, ButtonsClickOnlyWhenPressedAndReleasedOverThem) {
    backend.Step(0.01f);
    // Centred on (360, 640), it covers x 260 to 460 and y 590 to 690; the slide to y 900 further
    // down ends well outside it.
    GameObject* ok = Box("OK", canvasObject, {0.5f, 0.5f}, {0, 0}, {200, 100});
    auto* button = ok->AddComponent<UIButton>();
    int clicks = 0, presses = 0;
    button->AddListener([&] { ++clicks; });
    button->onPress.push_back([&] { ++presses; });
    backend.Step(0.01f);

    // Press and release are queued together before a frame has run, yet must count as a full
    // click, because each gets its own frame.
    backend.Press({360, 640});
    backend.Release();
    backend.RunFixed(0.05f);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(presses, 1);

    backend.Press({360, 640});  // slide off before letting go
    backend.MoveTo({360, 900});
    backend.Release();
    backend.RunFixed(0.05f);
    EXPECT_EQ(clicks, 1);

    button->interactable = false;
    backend.Press({360, 640});
    backend.Release();
    backend.RunFixed(0.05f);
    EXPECT_EQ(clicks, 1);

    button->interactable = true;
    // It has no button of its own, but it still blocks the click: the topmost raycast target takes
    // the hit, and nothing is passed on to what lies below. Turning its raycastTarget off lets the
    // ray through.
    auto* cover =
        Box("Cover", canvasObject, {0.5f, 0.5f}, {0, 0}, {720, 1280});  // drawn on top, takes the hit
    backend.Press({360, 640});
    backend.Release();
    backend.RunFixed(0.05f);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(UI::RaycastTop({360, 640}), cover);
    cover->GetComponent<UIImage>()->raycastTarget = false;
    EXPECT_EQ(UI::RaycastTop({360, 640}), ok);
}

TEST_F(UITest, ScrollViewDragsItsContentWithinBounds) {
    backend.Step(0.01f);
    GameObject* view = Box("View", canvasObject, {0.5f, 0.5f}, {0, 0}, {720, 1280});
    GameObject* content = world.CreateObject("Content", view);
    auto* crt = content->AddComponent<RectTransform>();
    crt->sizeDelta = {720, 3000};
    auto* scroll = view->AddComponent<ScrollView>();
    scroll->content = content;
    // Position 1 is the top of the content and 0 the bottom. The content is 3000 high in a view of
    // 1280, which leaves 1720 to scroll.
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
    backend.Press({360, 300});
    backend.MoveTo({360, 340});  // past the drag threshold
    backend.MoveTo({360, 540});
    backend.Release();
    backend.RunFixed(0.1f);
    // The whole way from 300 to 540 counts, the 40 that passed the threshold included; a drag
    // measured from the second move would give 200.
    EXPECT_NEAR(scroll->contentOffset().y, 240.0f, 1e-3);
    scroll->SetVerticalNormalizedPosition(0.0f);
    EXPECT_NEAR(scroll->contentOffset().y, 3000.0f - 1280.0f, 1e-3);
    // Far beyond the range, so it must be held at the 1720 limit, which reads back as 0.
    scroll->SetContentOffset({0, 99999});
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
}

TEST_F(UITest, UIDrawsAfterWorldWithGroupAlphaAndFill) {
    auto* cam = world.CreateObject("Cam")->AddComponent<Camera>();
    (void)cam;
    GameObject* sprite = world.CreateObject("WorldSprite");
    sprite->AddComponent<SpriteRenderer>()->sprite = {"s", 10, 10, 100};
    GameObject* panel = world.CreateObject("Panel", canvasObject);
    panel->AddComponent<RectTransform>()->StretchToParent();
    // Set on the parent, this has to reach the bar's colour as an alpha of 0.5. The panel has no
    // image or text, so it adds no item of its own and the list holds three.
    panel->AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* bar = Box("Bar", panel, {0.5f, 1.0f}, {0, -100}, {400, 40});
    auto* img = bar->GetComponent<UIImage>();
    img->type = ImageType::Filled;
    // The fill travels in the draw item as a separate number; the item's width stays at the full
    // 400 and the renderer is left to cut it.
    img->fillAmount = 0.3f;
    GameObject* label = world.CreateObject("Label", panel);
    label->AddComponent<RectTransform>();
    label->AddComponent<UIText>()->text = "Level 12";
    backend.Step(0.01f);
    const auto& list = backend.renderer().lastFrame();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].objectName, "WorldSprite");
    EXPECT_EQ(list[1].objectName, "Bar");
    EXPECT_TRUE(list[1].filled);
    EXPECT_FLOAT_EQ(list[1].fillAmount, 0.3f);
    EXPECT_FLOAT_EQ(list[1].color.a, 0.5f);
    EXPECT_FLOAT_EQ(list[1].y, 100.0f);  // 100 below the top edge, in top-left pixels
    EXPECT_FLOAT_EQ(list[1].width, 400.0f);
    EXPECT_EQ(list[2].kind, DrawItem::Kind::Text);
    EXPECT_EQ(list[2].text, "Level 12");
}

}  // namespace
}  // namespace crumble
