#include "scenes/headless_play.h"

#include <algorithm>
#include <cstdint>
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

// The board's colours with a ring of empty cells around them, so a walk along a line stops at the
// edge without a bounds check. Kept between searches: a bot asks at every move.
struct PaddedColours {
    int width = 0;  // columns + 2
    std::vector<std::int32_t> at;

    void Read(const Board& b) {
        const int rows = b.Rows(), columns = b.Columns();
        width = columns + 2;
        at.assign(static_cast<std::size_t>((rows + 2) * width), 0);
        // Cells come in reading order: the row is counted on, not divided out, for each.
        std::size_t row = 0, rowEnd = static_cast<std::size_t>(columns);
        b.FindItem([&](std::size_t k, const Node*, const Item* item) {
            while (k >= rowEnd) {
                ++row;
                rowEnd += static_cast<std::size_t>(columns);
            }
            at[k + 2 * row + static_cast<std::size_t>(width) + 1] = item->color;
            return false;
        });
    }
};

// Whether colour c at `p` stands in a line of three along the step d: runs on both sides, or on one
// side only where the other holds the cell its piece came from. The ring is empty (0) and c is not,
// so a second step is taken only from a cell on the grid and stays inside the padded grid.
inline bool LineBoth(const std::int32_t* at, int p, int d, int c) {
    if (at[p - d] == c) return at[p - 2 * d] == c || at[p + d] == c;
    return at[p + d] == c && at[p + 2 * d] == c;
}
inline bool LineOneSide(const std::int32_t* at, int p, int d, int c) {
    return at[p + d] == c && at[p + 2 * d] == c;
}

}  // namespace

// FirstLineSwapIn's search, on the board's cells read once into a padded grid.
std::optional<PlaySwap> FirstLineSwap(Board& b) {
    thread_local PaddedColours grid;
    const int rows = b.Rows(), columns = b.Columns();
    if (rows <= 0 || columns <= 0) return std::nullopt;
    grid.Read(b);
    const std::int32_t* at = grid.at.data();
    const int width = grid.width;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const int p = (i + 1) * width + j + 1;
            const int a = at[p];
            if (a == 0) continue;
            // The right neighbour, then the lower one (off the grid: the ring, which is empty). The
            // piece that moves in counts in a line through its new cell, not through the one it left.
            const int r = at[p + 1];
            if (r != 0 && r != a &&
                (LineOneSide(at, p, -1, r) || LineBoth(at, p, width, r) ||  // r moves left into p
                 LineOneSide(at, p + 1, 1, a) || LineBoth(at, p + 1, width, a)))  // a moves right
                return PlaySwap{i, j, 0, 1};
            const int below = at[p + width];
            if (below != 0 && below != a &&
                (LineBoth(at, p, 1, below) || LineOneSide(at, p, -width, below) ||
                 LineBoth(at, p + width, 1, a) || LineOneSide(at, p + width, width, a)))
                return PlaySwap{i, j, 1, 0};
        }
    return std::nullopt;
}

HeadlessPlay::HeadlessPlay(LevelParseResult level, int levelNumber)
    : level_(std::move(level)),
      levelNumber_(levelNumber),
      boardStorage_(std::make_unique<Board::Storage>()) {}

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
    if (loadedLevel_) {
        static_cast<LevelData&>(*loader) = std::move(loadedLevel_->level);
        loader->names = std::move(loadedLevel_->names);
        loadedLevel_.reset();
    } else {
        static_cast<LevelData&>(*loader) = level_.level;
        loader->names = level_.names;
    }
    const Ref<LevelLoader> loaded(loader);
    loader->level = levelNumber_ > 0 ? levelNumber_ : LevelLoader::kDebugLevel;
    // Nobody looks at these plays: no top bar, target slots or booster bar (they only show what the
    // board decided), and the pieces get no pictures.
    Ref<Board> board(BuildPlayScene(world, fresh ? PlayTemplates::Register : PlayTemplates::AlreadyRegistered,
                                    PlayScreen::RulesOnly));
    if (board) {
        board->drawPieces = false;
        board->storage = boardStorage_.get();
    }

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
    if (result.stop == PlayStop::Played && board && keepSummary_)
        result.summary = ReplaySummary(*board, loader->level, seed, watch.end);
    result.levelEnded = watch.end.ended;
    recording_ = nullptr;
    board_ = nullptr;
    GameEvents::ClearSink();
    // A loader gone during the play took its copy with it; the next one copies level_ again.
    if (LevelLoader* l = loaded.get()) {
        loadedLevel_.emplace();
        loadedLevel_->level = std::move(static_cast<LevelData&>(*l));
        loadedLevel_->names = std::move(l->names);
    }
    // Nothing of this play may answer for the game on this thread once it is over.
    world.Reset(seed);
    return result;
}

}  // namespace crumble
