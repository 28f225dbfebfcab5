// The runner of the rules' routines: each is a RuleStep resumed by the board's clock. It keeps the
// order coroutines gave: a start runs at once to the first wait, a child runs at once inside its
// parent, and a child's end resumes the parent in the same moment.
#include <exception>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/log.h"

namespace crumble {

namespace {
// Clock calls with this bit resume a routine; the others are piece steps.
constexpr std::uint64_t kStepCall = std::uint64_t{1} << 63;
}  // namespace

RoutineHandle Board::StartStep(RuleStep step) {
    if (rules_.closed()) return {};
    step.id = nextStep_++;
    step.stage = 0;
    const std::uint64_t id = step.id;
    AddStep(std::move(step));
    RunStep(id);
    return steps_.count(id) ? RoutineHandle{id} : RoutineHandle{};
}

void Board::AddStep(RuleStep&& step) {
    if (spareSteps_.empty()) {
        const std::uint64_t id = step.id;
        steps_.emplace(id, std::move(step));
        return;
    }
    auto node = std::move(spareSteps_.back());
    spareSteps_.pop_back();
    node.key() = step.id;
    node.mapped() = std::move(step);
    steps_.insert(std::move(node));
}

void Board::EraseStep(std::map<std::uint64_t, RuleStep>::iterator it) {
    auto node = steps_.extract(it);
    node.mapped() = RuleStep{};  // nothing of it outlives it
    rules_.CallsChanged();       // a call it waited for is stale now
    spareSteps_.push_back(std::move(node));
}

void Board::StopStep(RoutineHandle handle) {
    auto it = steps_.find(handle.id);
    if (!handle || it == steps_.end()) return;
    // Its children go with it, as a coroutine's frame takes the frames it awaits.
    std::vector<std::uint64_t> children;
    for (const auto& [id, step] : steps_)
        if (step.parent == handle.id) children.push_back(id);
    for (std::uint64_t child : children) StopStep(RoutineHandle{child});
    it = steps_.find(handle.id);
    if (it == steps_.end()) return;
    LetGoOnce(it->second);
    if (it->second.running) {
        it->second.stopped = true;  // ends once it gives control back
        return;
    }
    EraseStep(it);
}

void Board::LetGoOnce(RuleStep& s) {
    if (!s.holdsOnce) return;
    s.holdsOnce = false;
    if (s.routine == RuleRoutine::CheckHint) checkHintCall -= 1;
    if (s.routine == RuleRoutine::ShowHint) showHintCall -= 1;
}

void Board::RunStep(std::uint64_t id) {
    auto it = steps_.find(id);
    if (it == steps_.end() || it->second.running || it->second.stopped) return;
    RuleStep& s = it->second;  // map nodes stay put while other steps come and go
    s.running = true;
    StepEnd end = StepEnd::Ends;
    try {
        end = Advance(s);
    } catch (const std::exception& e) {
        // As a failing routine did: logged, it ends and whoever waited for it goes on.
        Log(std::string("routine failed: ") + e.what());
    } catch (...) {
        Log("routine failed: unknown exception");
    }
    s.running = false;
    if (s.stopped) {
        EraseStep(it);
        return;
    }
    if (end == StepEnd::Waits) return;
    const std::uint64_t parent = s.parent;
    LetGoOnce(s);
    EraseStep(it);
    // A parent that is running started this child and goes on by itself; one that waits is resumed.
    if (parent) RunStep(parent);
}

Board::StepEnd Board::Wait(RuleStep& s, std::uint8_t next, float seconds) {
    s.stage = next;
    rules_.CallAfterWait(seconds, kStepCall | s.id);
    return StepEnd::Waits;
}

Board::StepEnd Board::WaitFixedStep(RuleStep& s, std::uint8_t next) {
    s.stage = next;
    rules_.CallAtFixedStep(kStepCall | s.id);
    return StepEnd::Waits;
}

bool Board::WaitChild(RuleStep& s, std::uint8_t next, RuleRoutine child) {
    s.stage = next;
    RuleStep c;
    c.routine = child;
    c.parent = s.id;
    c.id = nextStep_++;
    const std::uint64_t id = c.id;
    AddStep(std::move(c));
    RunStep(id);
    return steps_.count(id) != 0;
}

bool Board::WaitWhileBusy(RuleStep& s, const int32_t& counter) {
    if (counter <= 0) return false;
    Wait(s, s.stage, 0.1f);
    return true;
}

Board::StepEnd Board::Advance(RuleStep& s) {
    switch (s.routine) {
        case RuleRoutine::DestroyMatches:
            return DestroyMatches(s);
        case RuleRoutine::CheckHint:
            return CheckHint(s);
        case RuleRoutine::ShowHint:
            return ShowHint(s);
        case RuleRoutine::StartTargetPopup:
            return StartTargetPopup(s);
        case RuleRoutine::Plus5MovesPopup:
            return Plus5MovesPopup(s);
        case RuleRoutine::InspiringPopup:
            return InspiringPopup(s);
        case RuleRoutine::PreWinAutoPlay:
            return PreWinAutoPlay(s);
        case RuleRoutine::StartDestroySameColorList:
            return StartDestroySameColorList(s);
        case RuleRoutine::StartDestroyChangingList:
            return StartDestroyChangingList(s);
        case RuleRoutine::DestroyWholeBoard:
            return DestroyWholeBoard(s);
        case RuleRoutine::DestroyRowBooster:
            return DestroyRowBooster(s);
        case RuleRoutine::DestroyColumnBooster:
            return DestroyColumnBooster(s);
        case RuleRoutine::DestroyRainbowBooster:
            return DestroyRainbowBooster(s);
        case RuleRoutine::DestroyOvenBooster:
            return DestroyOvenBooster(s);
        case RuleRoutine::CollectItemAnim:
            return CollectItemAnim(s);
        case RuleRoutine::ResetDestroying:
            return ResetDestroying(s);
    }
    return StepEnd::Ends;
}

bool Board::IsCallLive(std::uint64_t tag) const {
    return !(tag & kStepCall) || steps_.count(tag & ~kStepCall) != 0;
}

void Board::OnClockCall(std::uint64_t tag) {
    // A piece that left outside the clock's entries is freed before a later moment's first entry.
    if (!leaving_.empty() && rules_.Now() > leavingSince_) FreeLeavingItems();
    if (tag & kStepCall) {
        RunStep(tag & ~kStepCall);
        return;
    }
    const auto slot = static_cast<std::size_t>(tag);
    if (slot >= pieceTimers_.size()) return;
    const PieceTimer timer = pieceTimers_[slot];
    pieceTimers_[slot] = PieceTimer{};
    freePieceTimers_.push_back(static_cast<std::uint32_t>(slot));
    switch (timer.step) {
        case PieceStep::PopupGone:
            PopupGone(timer.serial);
            return;
        case PieceStep::SlideStart:
            BeginSlide(timer.serial);
            return;
        case PieceStep::SlideEnd:
            EndSlide(timer.serial);
            return;
        default:
            break;
    }
    Item* piece = PieceById(timer.piece);
    if (!piece) return;
    switch (timer.step) {
        case PieceStep::MoveStart:
            piece->BeginMotion(timer.serial);
            break;
        case PieceStep::MoveEnd:
            piece->EndMotion(timer.serial);
            break;
        case PieceStep::Call:
            piece->Run(timer.call);
            break;
        default:
            break;
    }
}

Item* Board::PieceById(std::uint64_t id) const {
    return id < pieceById_.size() ? pieceById_[id] : nullptr;
}

}  // namespace crumble
