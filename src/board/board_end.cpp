// Level end: completion, the automatic play of the remaining moves, stars and the saved result, and the
// small popups of the play screen (targets, extra moves, encouragement).
#include <algorithm>
#include <cmath>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_util.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/random.h"

namespace crumble {

using namespace board_util;

// Takes the board from the last move to the saved result and shows the play screen's popups.
// PreWinAutoPlay and the popup routines are stage machines: a call does the work of s.stage, then
// returns a wait that names the stage to resume at. The automatic finish turns moves left into
// special pieces, sets specials off with drops and resolves between, and calls EndLevel, which
// saves before it opens the win popup. An open popup has an entry in popups_ and, when an object
// was made for it, one in popupViews_; a shared serial number joins the two.
bool Board::IsLevelCompleted() const {
    return target1Left == 0 && target2Left == 0 && target3Left == 0 && target4Left == 0;
}

// Draws without replacement: a picked cookie leaves the candidates, so no piece comes back twice.
// When the board holds fewer cookies than asked for, the result is simply shorter, and a number of
// zero or less gives an empty list without using a random draw.
std::vector<Item*> Board::GetRandomItems(int number) const {
    std::vector<Item*> candidates;
    for (Item* item : GetListItems()) {
        if (item && item->node && item->IsCookie()) candidates.push_back(item);
    }
    std::vector<Item*> result;
    while (static_cast<int>(result.size()) < number && !candidates.empty()) {
        const size_t k = static_cast<size_t>(Rng().Range(0, static_cast<int>(candidates.size())));
        result.push_back(candidates[k]);
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return result;
}

// The pointers are good only for the moment of the call. PreWinAutoPlay therefore asks again after
// each special instead of keeping a list across its waits, in which pieces are destroyed and new
// specials can appear.
std::vector<Item*> Board::GetAllSpecialItems() const {
    std::vector<Item*> specials;
    for (Item* item : GetListItems()) {
        if (item && (item->type == ITEM_TYPE::COOKIE_RAINBOW || Item::IsBreaker(item->type)))
            specials.push_back(item);
    }
    return specials;
}

// A null result is allowed for: OpenPopup still records and logs a popup that has no launcher.
PopupLauncher* Board::LauncherOf(PopupKind kind) const {
    switch (kind) {
        case PopupKind::Target:
            return targetPopup.get();
        case PopupKind::Completed:
            return completedPopup.get();
        case PopupKind::Win:
            return winPopup.get();
        case PopupKind::Lose:
            return losePopup.get();
        case PopupKind::NoMatches:
            return noMatchesPopup.get();
        case PopupKind::Plus5Moves:
            return plus5MovesPopup.get();
        case PopupKind::Amazing:
            return amazingPopup.get();
        case PopupKind::Excellent:
            return excellentPopup.get();
        case PopupKind::Great:
            return greatPopup.get();
    }
    return nullptr;
}

namespace {

// The name the log gives each of the board's own popups: its template's.
const char* PopupName(Board::PopupKind kind) {
    switch (kind) {
        case Board::PopupKind::Target:
            return "TargetPopup";
        case Board::PopupKind::Completed:
            return "CompletedPopup";
        case Board::PopupKind::Win:
            return "WinPopup";
        case Board::PopupKind::Lose:
            return "LosePopup";
        case Board::PopupKind::NoMatches:
            return "NoMatchesdPopup";
        case Board::PopupKind::Plus5Moves:
            return "Plus5MovesPopup";
        case Board::PopupKind::Amazing:
            return "AmazingPopup";
        case Board::PopupKind::Excellent:
            return "ExcellentPopup";
        case Board::PopupKind::Great:
            return "GreatPopup";
    }
    return "";
}

// Asks for a listener first, so the fields are not built when nobody wants the event.
void LogBoardPopup(Board::PopupKind kind, bool open) {
    if (!GameEvents::Wants("popup")) return;
    EventFields fields;
    fields.Add("name", std::string(PopupName(kind)));
    fields.Add("open", open);
    GameEvents::Emit("popup", fields);
}

}  // namespace

// The popup is recorded and logged before the launcher is asked, so PopupShown is true even when
// there is no launcher or it returns no object.
void Board::OpenPopup(PopupKind kind) {
    // Tells apart two popups of one kind: the delayed PopupGone of an earlier one must not remove
    // a later one.
    const std::uint64_t number = nextPopup_++;
    popups_.push_back(PopupLife{kind, number, false});
    LogBoardPopup(kind, true);
    if (PopupLauncher* launcher = LauncherOf(kind)) {
        // Set before the launcher opens, so the mark is already in place while OpenPopup runs.
        launcher->loggedByBoard = true;
        if (GameObject* view = launcher->OpenPopup()) popupViews_.emplace_back(number, Ref<GameObject>(view));
    }
}

// Takes the oldest popup of the kind that is not closing yet; with none, nothing happens, so
// closing twice is harmless. The entry stays in popups_ until PopupGone runs half a second later.
void Board::ClosePopup(PopupKind kind) {
    auto it = std::find_if(popups_.begin(), popups_.end(),
                           [kind](const PopupLife& p) { return p.kind == kind && !p.closing; });
    if (it == popups_.end()) return;
    it->closing = true;
    LogBoardPopup(kind, false);
    // Gone when a closed popup leaves the screen: its own close waits the same 0.5 s.
    SchedulePieceStep(0.5f, nullptr, PieceStep::PopupGone, it->number);
    for (const auto& [number, view] : popupViews_) {
        if (number != it->number || !view) continue;
        if (auto* popup = view->GetComponent<ClosablePopup>()) {
            // Must come before Close, which can then see who closed the popup.
            popup->closedByBoard = true;
            popup->Close();
        }
    }
}

// A popup on its way out still counts as shown, because closing only marks its entry.
bool Board::PopupShown(PopupKind kind) const {
    return std::any_of(popups_.begin(), popups_.end(), [kind](const PopupLife& p) { return p.kind == kind; });
}

// Also sweeps out views whose object has gone by itself, whatever their number.
void Board::PopupGone(std::uint64_t number) {
    std::erase_if(popups_, [number](const PopupLife& p) { return p.number == number; });
    std::erase_if(popupViews_, [number](const auto& v) { return v.first == number || !v.second; });
}

// The automatic finish after a win: each move left becomes a special, then the specials go off one
// by one, each on a settled board with a resolve of its own, and the level ends.
// What bounds the automatic finish on any board: at most this many moves left become specials, and at
// most this many specials are set off (s.slot counts them); what is left then stays on the board.
constexpr std::int32_t kMaxFinishMoves = 100;
constexpr std::int32_t kMaxFinishSpecials = 100;

// Locals do not survive a wait, so what must last is kept in s: pieces holds the chosen cookies'
// ids, index the current one, slot the number of specials set off, and picture the flying star. A
// return ends this call; continue goes on to the next stage in the same call.
Board::StepEnd Board::PreWinAutoPlay(RuleStep& s) {
    enum : std::uint8_t { kBegin, kPopupOpen, kPopupShown, kPlay, kNextCookie, kStarLanded, kCookieGone,
                          kSpecials, kNextSpecial, kSpecialDestroying, kSpecialDropping, kResolve,
                          kSettleDestroying, kSettleDropping, kEnd };
    for (;;) {
        switch (s.stage) {
            case kBegin:
                autoFinishing = true;
                HideHint();
                dropTime = 1;
                SetState(GAME_STATE::OPENING_POPUP);
                // The popup opens after 0.5 s, stays for 1 s and gets 0.5 s to leave, so the first
                // cookie is handled 2 s after the routine began.
                return Wait(s, kPopupOpen, 0.5f);
            case kPopupOpen:
                OpenPopup(PopupKind::Completed);
                AudioMgr().PopupCompletedAudio();
                return Wait(s, kPopupShown, 1.0f);
            case kPopupShown:
                ClosePopup(PopupKind::Completed);
                return Wait(s, kPlay, 0.5f);
            case kPlay:
                SetState(GAME_STATE::PRE_WIN_AUTO_PLAYING);
                s.pieces.clear();
                // With 7 moves left up to 7 cookies are drawn; with 130 only 100 are, and 30 moves
                // stay unused. Ids are kept rather than pointers because a piece may be freed
                // during the waits, and its id then finds nothing.
                for (Item* item : GetRandomItems(std::min(moveLeft, kMaxFinishMoves)))
                    s.pieces.push_back(item->Id());
                s.index = 0;
                // Reset only here, not after a resolve, so the bound covers the whole finish.
                s.slot = 0;
                s.stage = kNextCookie;
                [[fallthrough]];
            case kNextCookie: {
                Item* cookie = nullptr;
                // Passes over ids whose piece is gone. Such an id costs no move and no star, and
                // the index stops on the cookie that kStarLanded will look up again.
                while (s.index < static_cast<std::int32_t>(s.pieces.size()) &&
                       !(cookie = PieceById(s.pieces[static_cast<std::size_t>(s.index)])))
                    ++s.index;
                if (!cookie) return Wait(s, kSpecials, 0.5f);
                cookie->SetRandomNextType();
                cookie->nextSound = false;
                // Counted per cookie handled: 7 moves on a board with 5 cookies leave moveLeft at
                // 2.
                moveLeft -= 1;
                if (UITop) UITop->DecreaseMoves(true);
                s.picture = Ref<GameObject>(Spawn(Configure::StarGold(), nullptr, Vec3{}));
                // The moves label lives on the canvas (pixels); the star flies in world units.
                const Vec3 startPosition = UITop ? UITop->MovesWorldPosition() : Vec3{};
                const Vec3 endPosition = cookie->Position();
                const Vec3 bending{1, 1, 0};
                const float timeToTravel = 0.2f;
                // Without a star object the flight is left out, but the wait below stays the same,
                // so the timing of the rules does not depend on the picture.
                if (GameObject* flyer = s.picture.get()) {
                    SetPosition(flyer, startPosition);
                    TweenOptions travel;
                    travel.duration = timeToTravel;
                    travel.ease = Ease::Linear;
                    // A straight line plus a sine bump that is 0 at both ends and 1 halfway: from
                    // (0, 0) to (4, 0) the star passes (3, 1) at u = 0.5. Values are captured by
                    // copy because the tween runs on after this call has returned.
                    Tweens::ValueTo(
                        flyer, 0.0f, 1.0f,
                        [=](float u) {
                            SetPosition(flyer,
                                        Lerp(startPosition, endPosition, u) + bending * std::sin(Mathf::PI * u));
                        },
                        travel);
                }
                return Wait(s, kStarLanded, timeToTravel);
            }
            case kStarLanded:
                if (s.picture) crumble::Destroy(s.picture.get());
                s.picture = Ref<GameObject>();
                // Looked up afresh, since the cookie may have left the board while the star was
                // flying.
                if (Item* cookie = PieceById(s.pieces[static_cast<std::size_t>(s.index)])) cookie->Destroy(false);
                return Wait(s, kCookieGone, 0.1f);
            case kCookieGone:
                ++s.index;
                s.stage = kNextCookie;
                continue;
            case kSpecials:
                // Reached after the cookies and again after each resolve, so specials that a
                // resolve leaves behind get their turn. The bound is tested here too; without it,
                // resolves that keep making specials could hold the level open for ever.
                s.stage = GetAllSpecialItems().empty() || s.slot >= kMaxFinishSpecials ? kSettleDestroying
                                                                                         : kNextSpecial;
                continue;
            case kNextSpecial: {
                std::vector<Item*> specials = GetAllSpecialItems();
                if (specials.empty() || s.slot >= kMaxFinishSpecials) {
                    s.stage = kResolve;
                    continue;
                }
                // Counted before the special goes off, so one that fails to leave the board still
                // uses up a turn and the loop comes to an end.
                ++s.slot;
                Item* special = specials[static_cast<size_t>(Rng().Range(0, static_cast<int>(specials.size())))];
                // No swap names a colour for the rainbow here, so one of the level's colours is
                // drawn.
                if (special->type == ITEM_TYPE::COOKIE_RAINBOW && Level()) {
                    special->DestroyItemsSameColor(Level()->RandomColor());
                }
                special->Destroy(false);
                s.stage = kSpecialDestroying;
                [[fallthrough]];
            }
            case kSpecialDestroying:
                // The stage does not change while pieces are still being destroyed, so waking up
                // repeats this test. Drop runs once, after the count has cleared.
                if (WaitWhileBusy(s, destroyingItems)) return StepEnd::Waits;
                Drop();
                s.stage = kSpecialDropping;
                [[fallthrough]];
            case kSpecialDropping:
                if (WaitWhileBusy(s, droppingItems)) return StepEnd::Waits;
                // The next special follows straight after the drop. DestroyMatches runs only when
                // no special is left or the bound is reached.
                s.stage = GetAllSpecialItems().empty() || s.slot >= kMaxFinishSpecials ? kResolve : kNextSpecial;
                continue;
            case kResolve:
                // Names kSpecials as the stage after the child, so the board is searched for
                // specials again once the matches are gone.
                if (WaitChild(s, kSpecials, RuleRoutine::DestroyMatches)) return StepEnd::Waits;
                continue;
            case kSettleDestroying:
                if (WaitWhileBusy(s, destroyingItems)) return StepEnd::Waits;
                s.stage = kSettleDropping;
                [[fallthrough]];
            case kSettleDropping:
                if (WaitWhileBusy(s, droppingItems)) return StepEnd::Waits;
                return Wait(s, kEnd, 0.5f);
            case kEnd:
                autoFinishing = false;
                EndLevel(true);
                return StepEnd::Ends;
            default:
                return StepEnd::Ends;
        }
    }
}

// Returns false and changes nothing once the level is won. A loss leaves levelWon false, so a
// later call can still end the level.
bool Board::EndLevel(bool won) {
    if (levelWon) return false;
    levelWon = won;
    // Comes first because it works out star, which the level_end event below reports.
    if (won) SaveLevelInfo();
    SetState(GAME_STATE::OPENING_POPUP);
    OpenPopup(won ? PopupKind::Win : PopupKind::Lose);
    if (won) {
        AudioMgr().PopupWinAudio();
    } else {
        AudioMgr().PopupLoseAudio();
    }
    GameEvents::Emit("level_end",
                     {{"result", won ? "win" : "lose"}, {"score", score}, {"stars", won ? star : 0}});
    return true;
}

// A threshold counts as reached when the score equals it. With 1000, 2000 and 3000, a score of 999
// gives 0 stars, 1000 gives 1, 2000 gives 2 and 3000 gives 3. The tests rely on thresholds in
// rising order.
int Board::StarsForScore() const {
    const LevelLoader* level = Level();
    if (!level || score < level->score1Star) return 0;
    if (score < level->score2Star) return 1;
    return score < level->score3Star ? 2 : 3;
}

void Board::SaveLevelInfo() {
    LevelLoader* level = Level();
    if (!level) return;
    // Set before the store is looked for, so the stars are known even when no progress can be
    // saved.
    star = StarsForScore();
    ProgressStore* data = host.progress.get();
    if (!data) return;
    data->SaveLevelStatistics(level->level, score, star);
    const int opened = data->GetOpendedLevel();
    const int maxLevel = Config().maxLevel;
    // Only a win on the newest opened level opens another: with 12 opened, winning 12 opens 13,
    // while replaying 5 changes nothing. The last level opens none.
    if (level->level == opened && opened < maxLevel) data->SaveOpendedLevel(opened + 1);
    // A win without stars still keeps its statistics and the opened level, but earns no coins.
    if (star == 0) return;
    const int bonus = star == 3 ? Config().bonus3Star : star == 2 ? Config().bonus2Star : Config().bonus1Star;
    data->SavePlayerCoin(data->GetPlayerCoin() + bonus);
}

void Board::TargetPopup() {
    StartStep(RuleRoutine::StartTargetPopup);
}

Board::StepEnd Board::StartTargetPopup(RuleStep& s) {
    enum : std::uint8_t { kBegin, kOpen, kShown, kClosed };
    switch (s.stage) {
        case kBegin:
            SetState(GAME_STATE::OPENING_POPUP);
            return Wait(s, kOpen, 0.5f);
        case kOpen:
            AudioMgr().PopupTargetAudio();
            OpenPopup(PopupKind::Target);
            return Wait(s, kShown, 1.0f);
        case kShown:
            ClosePopup(PopupKind::Target);
            return Wait(s, kClosed, 0.5f);
        case kClosed:
            // The player gets control only here, 2 s after the routine began and once the popup
            // has had its time to leave.
            SetState(GAME_STATE::WAITING_USER_SWAP);
            if (host.tutorial && host.tutorial->help) {
                host.tutorial->Show();
            } else {
                StartStep(RuleRoutine::CheckHint);
            }
            // Runs as a routine of its own beside the tutorial or the hint check, so neither waits
            // for it.
            if (Config().beginFiveMoves) StartStep(RuleRoutine::Plus5MovesPopup);
            return StepEnd::Ends;
        default:
            return StepEnd::Ends;
    }
}

Board::StepEnd Board::Plus5MovesPopup(RuleStep& s) {
    if (s.stage == 0) {
        // Cleared before the popup opens, so a later target popup does not bring this one up again
        // unless the flag is set anew. The routine only shows the popup and does not touch
        // moveLeft.
        Config().beginFiveMoves = false;
        OpenPopup(PopupKind::Plus5Moves);
        return Wait(s, 1, 1.0f);
    }
    ClosePopup(PopupKind::Plus5Moves);
    return StepEnd::Ends;
}

void Board::ShowInspiringPopup() {
    // Which cheer shows is looks only, so it leaves the rules' draws alone.
    const int k = Rng().Stream(0x6368656572ULL + static_cast<std::uint64_t>(moveLeft)).Range(0, 3);
    AudioManager& audio = AudioMgr();
    // k travels in the routine's slot, so the popup matches the sound. The sound starts in this
    // call and does not wait for the popup.
    StartStep(RuleRoutine::InspiringPopup, 0, k);
    if (k == 0) {
        audio.amazingAudio();
    } else if (k == 1) {
        audio.exellentAudio();
    } else {
        audio.greatAudio();
    }
}

// slot: which cheer (0 amazing, 1 excellent, 2 great).
Board::StepEnd Board::InspiringPopup(RuleStep& s) {
    enum : std::uint8_t { kBegin, kOpen, kShown, kClosed };
    static constexpr PopupKind kKinds[] = {PopupKind::Amazing, PopupKind::Excellent, PopupKind::Great};
    const bool known = s.slot >= 0 && s.slot <= 2;
    switch (s.stage) {
        case kBegin:
            if (showingInspiringPopup) return Wait(s, kOpen, 0.0f);  // after the one showing, this moment
            // Stays set until kClosed, 2 s later, so it also covers the second after the popup was
            // told to close.
            showingInspiringPopup = true;
            [[fallthrough]];
        case kOpen:
            OpenPopup(known ? kKinds[s.slot] : PopupKind::Great);
            return Wait(s, kShown, 1.0f);
        case kShown:
            if (known) ClosePopup(kKinds[s.slot]);
            return Wait(s, kClosed, 1.0f);
        case kClosed:
            showingInspiringPopup = false;
            return StepEnd::Ends;
        default:
            return StepEnd::Ends;
    }
}

}  // namespace crumble
