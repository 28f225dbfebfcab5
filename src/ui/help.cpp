#include "ui/help.h"

#include <algorithm>
#include <string>

#include "board/board.h"
#include "board/board_commands.h"
#include "board/board_util.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "ui/hud_widgets.h"
#include "ui/map_widgets.h"

namespace crumble {

namespace {

constexpr Color kCardText = Color::Hex(0x5a2d12);
constexpr Color kCaption = Color::Hex(0xffffff);

// Where a card sits: its centre this far below the top of the screen, and its buttons' row in it.
constexpr float kCardTop = 150.0f;
constexpr float kCardHeight = 280.0f;
constexpr float kCardWidth = 680.0f;
constexpr float kButtonY = -78.0f;

// The cell the second card's arrow points at, and the one the swap moves it to.
constexpr int kSwapRow = 0;
constexpr int kSwapColumn = 5;

int CurrentLevel() {
    return LevelLoader::instance ? LevelLoader::instance->level : 0;
}

// A picture button; `down` runs when the finger goes down on it, `up` when it is released over it.
void CardButton(GameObject* parent, std::string name, const UIRect& box, std::string_view sprite,
                std::string caption, std::function<void()> down, std::function<void()> up,
                std::function<void()> release) {
    GameObject* obj = MakeUIObject(parent, std::move(name), box);
    UIButton* button = PictureButton(obj, sprite, std::move(up));
    button->onPress.push_back(std::move(down));
    button->onRelease.push_back(std::move(release));
    GameObject* label = MakeUIObject(obj, "Caption", Box(0, 4, box.size.x - 20, box.size.y - 20));
    AddText(label, std::move(caption), 34, kCaption);
}

// Keeps the arrow over a cell of the board wherever the camera shows it.
class CellPointer : public Component {
  protected:
    void BeforeDraw() override {
        Board* board = Board::Instance;
        Camera* cam = Camera::main();
        if (!board || !cam || board->nodes.empty()) return;
        // Half a cell above the cell's centre: the arrow's tip touches its top edge.
        const Vec3 cell = board->NodeLocalPosition(kSwapRow, kSwapColumn) + Vec3{0.0f, Board::NodeSize(), 0.0f};
        const Vec3 screen = cam->WorldToScreenPoint(cell);
        gameObject()->SetPosition(Vec3{screen.x, screen.y, 0.0f});
    }
};

// Upright, a card covers the top bar; on its side, the board fills the height, so the card goes to
// the left, clear of the board. Every frame (not only drawn ones): where the card is decides which
// touches it holds.
class CardPlacement : public Component {
  protected:
    void LateUpdate() override {
        auto* rt = gameObject()->GetComponent<RectTransform>();
        const Canvas* canvas = nullptr;
        for (GameObject* g = gameObject()->parent(); g && !canvas; g = g->parent()) canvas = g->GetComponent<Canvas>();
        Board* board = Board::Instance;
        Camera* cam = Camera::main();
        if (!rt || !canvas || !board || !cam || board->nodes.empty()) return;
        const Vec2 view = canvas->size();
        const float units = std::max(canvas->scaleFactor(), 1e-3f);
        Vec2 anchor{0.5f, 1.0f};
        Vec2 at{0.0f, -kCardTop};
        float scale = 1.0f;
        if (view.x > view.y) {
            const float left =
                cam->WorldToScreenPoint(board->NodeLocalPosition(0, 0) - Vec3{Board::NodeSize(), 0.0f, 0.0f}).x / units;
            scale = std::clamp((left - 40.0f) / kCardWidth, 0.4f, 1.0f);
            anchor = Vec2{0.0f, 0.0f};
            at = Vec2{left * 0.5f, 30.0f + kCardHeight * 0.5f * scale};
        }
        if (rt->anchorMin != anchor) rt->anchorMin = rt->anchorMax = anchor;
        if (rt->anchoredPosition() != at) rt->SetAnchoredPosition(at);
        if (gameObject()->localScale().x != scale) gameObject()->SetLocalScale(Vec3{scale, scale, 1.0f});
    }
};

struct CardText {
    const char* name;
    const char* text;
    bool next;  // a Next button (only the first card leads on by it)
    const char* skip;
};

constexpr CardText kCards[] = {
    {"Level 1 Step 1",
     "Swap two cookies side by side to make a line of three of one kind.\nCollect the targets before the "
     "moves run out!",
     true, "Skip"},
    {"Level 1 Step 2", "Drag the cookie under the arrow down to line up three blue cookies.", false, "Skip"},
    {"Level 1 Step 3", "Well done! Longer lines make special cookies. Go on and collect the targets!", false,
     "Play"},
};

GameObject* BuildCard(World& world, int step) {
    const CardText& card = kCards[step - 1];
    GameObject* root = world.CreateObject(card.name);
    root->AddComponent<RectTransform>()->StretchToParent();
    auto* popup = root->AddComponent<HelpPopup>();

    // The card covers the top bar and the targets while it teaches: the whole board stays free.
    GameObject* mask = MakeUIObject(root, "Mask", Box(0, -kCardTop, kCardWidth, kCardHeight, Vec2{0.5f, 1.0f}));
    mask->AddComponent<CardPlacement>();
    UIImage* panel = AddImage(mask, "ui/panel", false);
    panel->raycastTarget = true;
    auto* maskButton = mask->AddComponent<UIButton>();
    maskButton->onPress.push_back([popup] { popup->MaskDown(); });
    maskButton->onRelease.push_back([popup] { popup->MaskUp(); });
    GameObject* text = MakeUIObject(mask, "Text", Box(0, 45, 600, 150));
    AddText(text, card.text, 30, kCardText);

    const float skipX = card.next ? -150.0f : 0.0f;
    CardButton(mask, "Skip", Box(skipX, kButtonY, 240, 90), "ui/button_red", card.skip,
               [popup] { popup->SkipButtonDown(); }, [popup] { popup->SkipButtonUp(); },
               [popup] { popup->MaskUp(); });
    if (card.next)
        CardButton(mask, "Next", Box(150, kButtonY, 240, 90), "ui/button_orange", "Next",
                   [popup] { popup->NextButtonDown(); }, [popup] { popup->NextButtonUp(); },
                   [popup] { popup->MaskUp(); });
    if (step == 2) {
        GameObject* pointer = MakeUIObject(root, "Pointer", Box(0, 0, 10, 10));
        pointer->AddComponent<CellPointer>();
        GameObject* arrow = MakeUIObject(pointer, "Arrow", Box(0, 70, 90, 110));
        AddImage(arrow, "ui/hand_arrow");
        popup->arrow = Ref<GameObject>(arrow);
    }
    return root;
}

}  // namespace

void RegisterHelpTemplates() {
    const std::string_view paths[] = {Configure::Level1Step1(), Configure::Level1Step2(), Configure::Level1Step3()};
    for (int step = 1; step <= 3; ++step)
        Resources::RegisterTemplate(std::string(paths[step - 1]),
                                    [step](World& world) { return BuildCard(world, step); });
}

void Help::SetUp() {
    if (onMap) return;
    if (CurrentLevel() == 1) {
        help = true;
        return;
    }
    // The board's own loop starts the hint timer when no tutorial runs, so nothing more to ask here.
    End(false);
}

void Help::End(bool askForHints) {
    if (askForHints) {
        if (GameObject* boardObject = World::Find("Board"))
            if (auto* board = boardObject->GetComponent<Board>())
                board->Command(BoardCommand{.kind = BoardCommandKind::StartHints});
    }
    help = false;
    gameObject()->SetActive(false);
}

void Help::SelfDisactive() {
    End(true);
}

GameObject* Help::CreateCard(int stepReached) {
    const std::string_view paths[] = {Configure::Level1Step1(), Configure::Level1Step2(), Configure::Level1Step3()};
    GameObject* card = Resources::TryInstantiate(paths[stepReached - 1]);
    if (!card) return nullptr;
    card->SetName(kCards[stepReached - 1].name);
    card->SetParent(gameObject(), true);
    card->SetLocalScale(Vec3{1.0f, 1.0f, 1.0f});
    if (auto* rt = card->GetComponent<RectTransform>()) rt->StretchToParent();
    // Over everything else of the screen, the booster bar included.
    if (GameObject* parent = gameObject()->parent()) gameObject()->SetSiblingIndex(parent->childCount() - 1);
    current = Ref<GameObject>(card);
    return card;
}

void Help::Show() {
    const int level = CurrentLevel();
    if (progress && progress->GetOpendedLevel() > level) {
        SelfDisactive();
        return;
    }
    if (level != 1 || step < 0 || step > 2) return;
    step += 1;
    CreateCard(step);
}

void Help::Hide() {
    if (CurrentLevel() != 1) return;
    // A swap made before the card that shows the one allowed swap: the player swaps on their own, and
    // the allowed pair would be gone by the next card, so the tutorial ends here. The board starts the
    // hint timer itself once it settles.
    if (step == 1 && help) {
        step = 0;
        End(false);
        return;
    }
    if (current) current->SetActive(false);
}

void Help::HideOnSwapBack() {
    const int level = CurrentLevel();
    if (level != 2 && level != 3) return;
    step = 0;
    SelfDisactive();
}

void HelpPopup::Start() {
    const int level = CurrentLevel();
    if (!arrow || level < 1 || level > 5 || !board_util::DrawsEveryFrame()) return;
    // Down towards the cell, again and again; the picture is the whole of it.
    Tweens::MoveBy(arrow.get(), Vec3{0.0f, -40.0f, 0.0f},
                   TweenOptions{.duration = 1.5f, .loop = LoopType::Restart, .local = true});
}

void HelpPopup::NextButtonDown() {
    Configure::Current().touchIsSwallowed = true;
}

void HelpPopup::SkipButtonDown() {
    Configure::Current().touchIsSwallowed = true;
}

void HelpPopup::MaskDown() {
    Configure::Current().touchIsSwallowed = true;
}

void HelpPopup::MaskUp() {
    Configure::Current().touchIsSwallowed = false;
}

void HelpPopup::NextButtonUp() {
    Configure::Current().touchIsSwallowed = false;
    Help* help = Help::instance;
    if (CurrentLevel() != 1 || !help || help->step != 1) return;
    const std::string_view path = Configure::Level1Step2();
    GameObject* card = Resources::TryInstantiate(path);
    if (!card) return;
    card->SetName(kCards[1].name);
    card->SetParent(gameObject()->parent(), true);
    card->SetLocalScale(Vec3{1.0f, 1.0f, 1.0f});
    if (auto* rt = card->GetComponent<RectTransform>()) rt->StretchToParent();
    help->step = 2;
    help->current = Ref<GameObject>(card);
    gameObject()->SetActive(false);
}

void HelpPopup::SkipButtonUp() {
    Configure::Current().touchIsSwallowed = false;
    Help* help = Help::instance;
    if (!help) return;
    help->step = 0;
    help->SelfDisactive();
}

}  // namespace crumble
