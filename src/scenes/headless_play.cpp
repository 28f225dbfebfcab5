#include "scenes/headless_play.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/board_state.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/level_loader.h"
#include "platform/frame_driver.h"
#include "platform/world.h"
#include "scenes/play_scene.h"
#include "scenes/scripted_player.h"

namespace crumble {

namespace {

// The colours of the board's pieces, row by row (0 where there is none), read once for a search.
struct Colours {
    int rows = 0, columns = 0;
    std::vector<int>& at;

    explicit Colours(Board& b) : rows(b.Rows()), columns(b.Columns()), at(Buffer()) {
        at.assign(static_cast<std::size_t>(std::max(rows * columns, 0)), 0);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j) {
                Node* n = b.GetNode(i, j);
                Item* it = n ? n->item.get() : nullptr;
                at[static_cast<std::size_t>(i * columns + j)] = it ? it->color : 0;
            }
    }
    // Kept between searches: a bot asks at every move.
    static std::vector<int>& Buffer() {
        thread_local std::vector<int> kept;
        return kept;
    }
    int operator()(int i, int j) const {
        if (i < 0 || j < 0 || i >= rows || j >= columns) return 0;
        return at[static_cast<std::size_t>(i * columns + j)];
    }
};

}  // namespace

std::optional<PlaySwap> FirstLineSwap(Board& b) {
    const Colours colour(b);
    return FirstLineSwapIn(colour.rows, colour.columns, colour);
}

HeadlessPlay::HeadlessPlay(LevelParseResult level, int levelNumber)
    : level_(std::move(level)), levelNumber_(levelNumber) {}

HeadlessPlay::~HeadlessPlay() {
    driver_.reset();
    world_.reset();
}

void HeadlessPlay::Begin(std::uint64_t seed) {
    if (world_) {
        world_->Reset(seed);  // empty since the last play ended; this reseeds it
        driver_->ResetPointer();
        return;
    }
    world_ = std::make_unique<World>(seed);
    world_->SetRenderer(&renderer_);
    driver_ = std::make_unique<FrameDriver>(*world_);
}

PlayResult HeadlessPlay::Play(std::uint64_t seed, const std::vector<PlaySwap>& swaps, bool recordEvents) {
    return Play(
        seed,
        [&swaps](Board&, std::size_t made) -> std::optional<PlaySwap> {
            if (made < swaps.size()) return swaps[made];
            return std::nullopt;
        },
        recordEvents);
}

PlayResult HeadlessPlay::Play(std::uint64_t seed, const Chooser& choose, bool recordEvents) {
    return Run(seed, choose, recordEvents, nullptr, 0);
}

PlayResult HeadlessPlay::PlayFrom(std::uint64_t seed, const PlayCopy& from, std::size_t made,
                                  const Chooser& choose, bool recordEvents) {
    return Run(seed, choose, recordEvents, &from, made);
}

bool HeadlessPlay::Copy(PlayCopy& out) const {
    if (!board_ || !board_->CopyRules(out.rules)) return false;
    out.hud = PlayCopy::Hud{};  // nothing shows the play
    return true;
}

PlayResult HeadlessPlay::Run(std::uint64_t seed, const Chooser& choose, bool recordEvents,
                             const PlayCopy* from, std::size_t made) {
    const bool fresh = !world_;
    Begin(seed);
    World& world = *world_;
    FrameDriver& driver = *driver_;
    World::Scope scope(world);
    ++plays_;

    PlayResult result;
    ScriptedWatch watch;
    GameEvents::SetEventSink(
        [&](const Event& event) {
            watch.See(event);
            if (recordEvents) result.events.push_back(event.Line());
        },
        recordEvents ? std::vector<std::string>{}
                     : std::vector<std::string>(std::begin(ScriptedWatch::kWatched),
                                                std::end(ScriptedWatch::kWatched)));
    EnsureGameServices(world);
    LevelLoader* loader = LevelLoader::instance;
    static_cast<LevelData&>(*loader) = level_.level;
    loader->names = level_.names;
    loader->level = levelNumber_ > 0 ? levelNumber_ : LevelLoader::kDebugLevel;
    // Nobody looks at these plays: no top bar, target slots or booster bar (they only show what the
    // board decided), and the pieces get no pictures.
    Ref<Board> board(BuildPlayScene(world, fresh ? PlayTemplates::Register : PlayTemplates::AlreadyRegistered,
                                    PlayScreen::RulesOnly));
    if (board) board->drawPieces = false;

    recording_ = &result.events;
    board_ = board.get();
    // The steps `crumble replay` takes with a script, so both give one game from the same swaps.
    if (!SettleScripted(driver, *board, watch)) result.stop = PlayStop::NeverReady;
    if (from && result.stop == PlayStop::Played) {
        // The board waits for its first swap; it stands still (hints aside) until the copy's moment.
        driver.RunMoments(from->rules.clock.time);
        if (!board || !board->RestoreRules(from->rules)) result.stop = PlayStop::NeverReady;
        result.events.clear();
    }
    for (std::size_t k = from ? made : 0; result.stop == PlayStop::Played; ++k) {
        if (!board || watch.end.ended || board->noMoveLeft) break;
        const std::optional<PlaySwap> swap = choose(*board, k);
        if (!swap) break;
        const SwapStep step = MakeScriptedSwap(driver, *board, watch, swap->i, swap->j, swap->di, swap->dj);
        if (step == SwapStep::NoMoveLeft) break;
        if (step != SwapStep::NotSettledBefore) ++result.swapsMade;
        if (step != SwapStep::Made) result.stop = PlayStop::DidNotSettle;
    }
    // The summary is of a board at rest after the last swap: replay lets it settle once more.
    if (result.stop == PlayStop::Played && board && !SettleScripted(driver, *board, watch))
        result.stop = PlayStop::DidNotSettle;
    if (result.stop == PlayStop::Played && board)
        result.summary = ReplaySummary(*board, loader->level, seed, watch.end);
    result.levelEnded = watch.end.ended;
    recording_ = nullptr;
    board_ = nullptr;
    GameEvents::ClearSink();
    // Nothing of this play may answer for the game on this thread once it is over.
    world.Reset(seed);
    return result;
}

}  // namespace crumble
