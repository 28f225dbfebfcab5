/*
 * Turns SVG art into SDL textures by sprite name, by way of a disk cache of PNGs. Get and Prepare
 * both ask ScaleToMake whether a texture is needed, PictureFor for a job, Picture::Make for the
 * pixels and Finish for the texture; Prewarm stops after Make, leaving just the PNG. Make touches
 * no store state and so can run on a worker, whereas slots, counters and the renderer are used
 * from the calling thread, which is why PictureFor and Finish stay there. Workers runs one
 * blocking batch at a time beside a queue of background jobs.
 */
#include "platform/sdl/sdl_sprites.h"

#include <SDL_image.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/sprite_manifest.h"
#include "platform/storage.h"

namespace crumble {

namespace fs = std::filesystem;

namespace {

// Upper bound for either side of a picture; PictureFor shrinks both sides together to respect it.
constexpr int kMaxTextureSide = 2048;

// An empty file gives an empty vector, which is distinct from the nullopt of a file that cannot be
// opened or fails while being read.
std::optional<std::vector<char>> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Linear filtering mixes a fully transparent pixel's colour into its visible neighbours; giving
// those pixels the colour of the shape next to them keeps edges from darkening when scaled.
void BleedEdges(Pixels& p) {
    const int w = p.width, h = p.height;
    // Each pass spreads colour by one pixel, since the second also reads what the first filled in,
    // so the rim ends up two pixels wide.
    for (int pass = 0; pass < 2; ++pass) {
        // Results go to a copy while neighbours are read from the original; writing in place would
        // let colour run along the scan direction within one pass.
        std::vector<std::uint32_t> out = p.argb;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint32_t c = p.argb[static_cast<std::size_t>(y) * w + x];
                // Only words that are entirely zero are filled. Visible pixels, and transparent
                // ones coloured by the first pass, stay as they are.
                if ((c >> 24) != 0 || (c & 0xffffffu) != 0) continue;
                unsigned r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        std::uint32_t q = p.argb[static_cast<std::size_t>(ny) * w + nx];
                        // An empty neighbour has no colour to give; counting it would pull the
                        // average towards black. An opaque black one does count, because its alpha
                        // is not zero.
                        if ((q & 0xffffffu) == 0 && (q >> 24) == 0) continue;
                        r += (q >> 16) & 0xff;
                        g += (q >> 8) & 0xff;
                        b += q & 0xff;
                        ++n;
                    }
                }
                if (n == 0) continue;
                // The alpha bits stay zero, so the pixel remains invisible and only its colour
                // changes. Two neighbours with red 255 and 100 give 355 / 2 = 177.
                out[static_cast<std::size_t>(y) * w + x] = ((r / n) << 16) | ((g / n) << 8) | (b / n);
            }
        }
        p.argb.swap(out);
    }
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// The caller owns the surface and frees it with SDL_FreeSurface; null means SDL could not allocate
// it.
SDL_Surface* SurfaceOf(const Pixels& p) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < p.height; ++y) {
        // Rows are copied one by one because the surface's pitch may be larger than width * 4,
        // while argb is tightly packed.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        std::copy_n(p.argb.data() + static_cast<std::size_t>(y) * p.width, p.width, row);
    }
    return s;
}

// Writes through a temporary file and a rename, so a second game starting at the same time never
// reads half a PNG.
bool SavePngAtomic(SDL_Surface* surface, const fs::path& path) {
    std::error_code ec;
    // The error is not looked at here: without the folder the save below fails, and that is what
    // gets reported.
    fs::create_directories(path.parent_path(), ec);
    // Unique across the processes that share the cache as well as across this one's workers: two
    // games started together had the same clock and, under the sanitizers, the same heap addresses.
    static std::atomic<std::uint64_t> written{0};
    fs::path tmp = path;
    // The name becomes something like "x.png.tmp4711-0". RemoveStaleCacheTemporaries finds
    // leftovers by the ".png.tmp" part, so the two must change together. Staying in the target's
    // own folder keeps the rename within one file system.
    tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(written.fetch_add(1));
    if (IMG_SavePNG(surface, tmp.string().c_str()) != 0) {
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// A relative XDG_CACHE_HOME is ignored in favour of HOME. With neither usable the path is empty,
// which the SpriteStore constructor takes as having no cache.
fs::path DefaultCacheDir() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "crumble" / "sprites";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".cache" / "crumble" / "sprites";
    return {};
}

}  // namespace

// Adds up the Threads: lines of this user's processes in /proc and subtracts the sum from the soft
// limit. With a limit of 100 and 97 tasks running the answer is 3. It is a snapshot, so other
// processes may use up the rest before the caller does.
int ThreadsLeftForUser() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || geteuid() == 0) return -1;
    // The limit counts the tasks of every process whose real user is ours.
    const std::string uid = std::to_string(getuid());
    long tasks = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        // Only the all-digit entries of /proc are processes. One that ends during the walk has no
        // readable status and adds nothing.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream status(entry.path() / "status");
        std::string line;
        bool ours = false;
        while (std::getline(status, line)) {
            // The first field after "Uid:" is the real user ID, the one the limit goes by. This
            // relies on Uid: coming before Threads: in the status file.
            if (line.rfind("Uid:", 0) == 0) {
                std::istringstream fields(line.substr(4));
                std::string real;
                fields >> real;
                ours = real == uid;
            } else if (ours && line.rfind("Threads:", 0) == 0) {
                tasks += std::atol(line.c_str() + 8);
            }
        }
    }
    const long left = static_cast<long>(limit.rlim_cur) - tasks;
    // The floor of 0 matters: a user already over the limit must not produce a negative number,
    // because -1 tells callers that no limit applies.
    return static_cast<int>(std::clamp<long>(left, 0, 1 << 20));
}

int RemoveStaleCacheTemporaries(const fs::path& cacheDir) {
    constexpr auto kStale = std::chrono::minutes(10);
    const auto before = fs::file_time_type::clock::now() - kStale;
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator sizes(cacheDir, ec), end; !ec && sizes != end; sizes.increment(ec)) {
        // Linked folders are skipped, so the sweep stays inside the cache's own size folders.
        if (sizes->is_symlink(ec) || !sizes->is_directory(ec)) continue;
        std::error_code inner;
        for (fs::directory_iterator it(sizes->path(), inner); !inner && it != end; it.increment(inner)) {
            const fs::path& p = it->path();
            if (p.filename().string().find(".png.tmp") == std::string::npos) continue;
            struct stat st {};
            // lstat looks at the entry itself rather than a link's target, so just regular files
            // of the effective user get as far as being removed.
            if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
            std::error_code e;
            const auto written = fs::last_write_time(p, e);
            // Counted only if the removal itself succeeded; a file whose time cannot be read is
            // left alone.
            if (!e && written < before && fs::remove(p, e)) ++removed;
        }
    }
    if (removed > 0)
        Log("removed " + std::to_string(removed) + " unfinished picture(s) from the sprite cache " +
            cacheDir.string());
    return removed;
}

// The xor comes before the multiplication, so the order of the bytes affects the result. Size 0
// returns the start value without touching data. Cached PNGs are named by this hash, so changing
// either constant makes every existing one unfindable.
std::uint64_t ContentHash(const void* data, std::size_t size) {
    std::uint64_t h = 1469598103934665603ull;
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

float RasterScaleFor(float needed) {
    static constexpr float kSteps[] = {0.25f,       0.35355339f, 0.5f,        0.70710678f, 1.0f,
                                       1.41421356f, 2.0f,        2.82842712f, 4.0f};
    // The small tolerance stops rounding noise from pushing a need just over a step up to the next
    // one: 0.50005 still gets 0.5, while 0.6 gets 0.7071. Anything beyond the last step gets 4.
    for (float step : kSteps)
        if (step >= needed - 1e-4f) return step;
    return 4.0f;
}

std::optional<std::map<std::string, SpriteEntry, std::less<>>> ReadSpriteManifest(const fs::path& manifest) {
    std::optional<SpriteManifest> sprites = ReadSpriteManifestFile(manifest);
    if (!sprites) return std::nullopt;
    const fs::path base = manifest.parent_path();
    std::map<std::string, SpriteEntry, std::less<>> out;
    for (auto& [name, e] : *sprites) out[name] = SpriteEntry{base / e.file, e.width, e.height};
    return out;
}

// Failure is signalled by an empty argb, so callers test that rather than the sizes. Sizes out of
// range return at once, without a log line.
Pixels RasterizeSvg(const fs::path& svg, int width, int height) {
    Pixels out;
    if (width <= 0 || height <= 0 || width > kMaxSpriteSide * 4 || height > kMaxSpriteSide * 4) return out;
    // Read here rather than by the SVG library, whose file loading goes through the desktop's file
    // services (and their bus) on whichever worker thread rasterises.
    const auto bytes = ReadBytes(svg);
    if (!bytes) {
        Log("Can not load SVG " + svg.string() + ": it cannot be read");
        return out;
    }
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes->data()),
                                                   static_cast<gsize>(bytes->size()), &error);
    if (!handle) {
        Log("Can not load SVG " + svg.string() + ": " + (error ? error->message : "unknown error"));
        if (error) g_error_free(error);
        return out;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    // Cairo has to finish pending drawing before its pixel memory is read directly.
    cairo_surface_flush(surface);
    if (!ok || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        Log("Can not render SVG " + svg.string() + ": " + (error ? error->message : "cairo error"));
    } else {
        // Cairo keeps premultiplied alpha; SDL blends straight alpha.
        out.width = width;
        out.height = height;
        out.argb.resize(static_cast<std::size_t>(width) * height);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Cairo may pad its rows, so each one is located through the stride, not through width *
        // 4.
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                std::uint32_t c = row[x];
                std::uint32_t a = c >> 24;
                std::uint32_t r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
                // Nothing can be recovered at alpha 0, and dividing by it would crash. The zero
                // word is also the mark BleedEdges looks for.
                if (a == 0) {
                    r = g = b = 0;
                } else if (a < 255) {
                    // Undoes the multiplication by alpha, with a / 2 added to round to nearest. At
                    // alpha 128 a stored 64 becomes (64 * 255 + 64) / 128 = 128. The cap keeps a
                    // result above 255 from spilling into the neighbouring channel.
                    r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
                    g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
                    b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
                }
                out.argb[static_cast<std::size_t>(y) * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
        BleedEdges(out);
    }
    // Both the load and the render report through this pointer; it is freed only now because the
    // failure message above reads it.
    if (error) g_error_free(error);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return out;
}

bool IsAdditiveSprite(std::string_view name) {
    return name == "fx/spark";
}

// One sprite's pixels at one size: read from the cache or rasterised (and then cached). Made on any
// thread; it touches no store state and hands its log lines back, since a worker thread has no sink.
struct SpriteStore::Picture {
    fs::path svg;
    int width = 0;
    int height = 0;
    fs::path cacheDir;  // empty: no cache
    bool keep = true;   // false: only see that the cache has it
    // What came out.
    std::unique_ptr<SDL_Surface, SurfaceFree> surface;
    bool fromCache = false;
    bool rasterised = false;
    bool opaque = false;
    bool cacheWriteFailed = false;
    std::vector<std::string> log;

    // Log lines are collected here, and Finish writes them out later on the calling thread.
    void Make() {
        LogCapture capture;
        MakeInner();
        log = capture.lines();
    }

  private:
    void MakeInner() {
        // Stays empty when there is no cache, which turns off both the lookup and the save below.
        fs::path cached;
        if (!cacheDir.empty()) {
            // The SVG is read even on a cache hit, since its content is the key: edited art gets a
            // new name and old PNGs are no longer matched. A 64 x 32 picture lands in "64x32/"
            // under 16 hex digits and ".png".
            auto bytes = ReadBytes(svg);
            if (!bytes) {
                Log("Can not read " + svg.string());
                return;
            }
            char key[32];
            std::snprintf(key, sizeof key, "%016llx.png",
                          static_cast<unsigned long long>(ContentHash(bytes->data(), bytes->size())));
            cached = cacheDir / (std::to_string(width) + "x" + std::to_string(height)) / key;
        }
        std::error_code ec;
        if (!cached.empty() && fs::exists(cached, ec)) {
            // For cache filling the PNG's presence is enough, so it is not decoded.
            if (!keep) return;
            surface.reset(IMG_Load(cached.string().c_str()));
            if (surface && (surface->w != width || surface->h != height)) surface.reset();
            // The alpha scan below and the upload expect one pixel format, whatever the PNG
            // decoded to. The old surface is released only once the conversion has returned.
            if (surface) surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
            fromCache = surface != nullptr;
            // A damaged cache file falls through to a fresh rasterisation that replaces it.
        }
        if (!surface) {
            Pixels pixels = RasterizeSvg(svg, width, height);
            // Leaving with both fromCache and rasterised false is how Finish learns that the art
            // itself is unusable.
            if (pixels.argb.empty()) return;
            // Set before the surface is made: if only that allocation fails, Finish does not mark
            // the sprite broken and a later Get tries again.
            rasterised = true;
            surface.reset(SurfaceOf(pixels));
            if (surface && !cached.empty() && !SavePngAtomic(surface.get(), cached)) cacheWriteFailed = true;
        }
        if (!keep) {
            surface.reset();
            return;
        }
        // The scan reads 32-bit words with alpha in the top byte, so it holds for this format
        // alone. One pixel below 0xff settles the answer.
        opaque = surface && surface->format->format == SDL_PIXELFORMAT_ARGB8888;
        for (int y = 0; opaque && y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < surface->w; ++x)
                if ((row[x] >> 24) != 0xff) {
                    opaque = false;
                    break;
                }
        }
    }
};

// A few threads for sprite pictures. A batch a frame waits for goes first and the calling thread
// works on it too; background work (filling the cache) takes at most half the threads, so a batch
// always finds some free.
class SpriteStore::Workers {
  public:
    // Starts up to `threads`; a thread the system refuses (a process limit, no memory for its stack)
    // leaves fewer, and none at all leaves the calling thread to do every batch alone.
    explicit Workers(int threads) {
        for (int k = 0; k < threads; ++k) {
            try {
                threads_.emplace_back([this] { Loop(); });
            } catch (const std::exception& e) {
                failure_ = e.what();
                break;
            }
        }
        // Seven threads give a limit of 3. The minimum of 1 lets background work proceed even with
        // a single worker.
        backgroundLimit_ = std::max(1, static_cast<int>(threads_.size()) / 2);
    }
    int started() const { return static_cast<int>(threads_.size()); }
    const std::string& failure() const { return failure_; }
    ~Workers() {
        {
            // Queued background jobs are dropped, but one already running is finished before join
            // returns. Setting stop_ under the lock means no worker can miss it between testing
            // its condition and going to sleep.
            std::lock_guard lock(mutex_);
            stop_ = true;
            background_.clear();
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    // Runs job(0) .. job(n - 1) and returns when all are done.
    void RunAll(std::size_t n, const std::function<void(std::size_t)>& job) {
        if (n == 0) return;
        // Shared because a worker may still be probing next after the caller has returned. The job
        // pointer is safe to borrow: it is used only for an index below n, and the caller waits
        // until all of those are done.
        auto batch = std::make_shared<Batch>();
        batch->n = n;
        batch->job = &job;
        {
            std::lock_guard lock(mutex_);
            batch_ = batch;
        }
        wake_.notify_all();
        Help(*batch);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return batch->done == n; });
        batch_.reset();
    }

    // False when no thread runs background work: the job is dropped (filling the cache is optional).
    bool Background(std::function<void()> job) {
        // Read without the lock, as threads_ does not change after the constructor.
        if (threads_.empty()) return false;
        {
            std::lock_guard lock(mutex_);
            background_.push_back(std::move(job));
        }
        wake_.notify_one();
        return true;
    }

    void WaitForBackground() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return background_.empty() && busyBackground_ == 0; });
    }

  private:
    struct Batch {
        std::size_t n = 0;
        const std::function<void(std::size_t)>* job = nullptr;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
    };

    // next hands out each index once, and done counts completed ones. Threads can therefore join
    // or leave a batch at any moment, and a slow picture holds up only the thread that drew it.
    void Help(Batch& b) {
        for (std::size_t i; (i = b.next.fetch_add(1)) < b.n;) {
            (*b.job)(i);
            if (b.done.fetch_add(1) + 1 == b.n) {
                // done changes outside the mutex, so without this lock the notification could fall
                // between the waiter's test and its sleep and be lost.
                std::lock_guard lock(mutex_);
                done_.notify_all();
            }
        }
    }

    // Call with mutex_ held, since RunAll replaces batch_ under it. Open means indices are left to
    // hand out, not that the work is complete.
    bool BatchOpen() const { return batch_ && batch_->next < batch_->n; }

    void Loop() {
        for (;;) {
            std::shared_ptr<Batch> batch;
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] {
                    return stop_ || BatchOpen() ||
                           (!background_.empty() && busyBackground_ < backgroundLimit_);
                });
                if (stop_) return;
                if (BatchOpen()) {
                    batch = batch_;
                } else {
                    job = std::move(background_.front());
                    background_.pop_front();
                    ++busyBackground_;
                }
            }
            if (batch) {
                // The lock has been released by now; rasterising under it would keep the other
                // threads from picking up work.
                Help(*batch);
                continue;
            }
            job();
            bool drained;
            {
                std::lock_guard lock(mutex_);
                --busyBackground_;
                drained = background_.empty() && busyBackground_ == 0;
            }
            // The count has just dropped, so a worker held back by backgroundLimit_ may be able to
            // start the next job.
            wake_.notify_one();
            if (drained) {
#if defined(__GLIBC__)
                // Rasterising churned every worker's heap; hand the freed pages back.
                malloc_trim(0);
#endif
                std::lock_guard lock(mutex_);
                done_.notify_all();
            }
        }
    }

    // Guards batch_, background_, busyBackground_ and stop_. The counters inside a Batch are
    // atomic and change without it.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::shared_ptr<Batch> batch_;
    std::deque<std::function<void()>> background_;
    int busyBackground_ = 0;
    int backgroundLimit_ = 1;
    std::string failure_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// The renderer is borrowed, not owned, and must outlive the store, whose destructor still destroys
// textures.
SpriteStore::SpriteStore(SDL_Renderer* renderer, fs::path cacheDir)
    : renderer_(renderer), cacheDir_(cacheDir.empty() ? DefaultCacheDir() : std::move(cacheDir)) {
    if (cacheDir_.empty()) cacheWritable_ = false;
}

SpriteStore::~SpriteStore() {
    // Workers are joined first, so no picture job is running while the rest is torn down.
    workers_.reset();
    ReleaseTextures();
}

// The pool is created on first use, so the walk through /proc happens once, and not at all in a
// run that needs no workers.
SpriteStore::Workers& SpriteStore::workers() {
    if (!workers_) {
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        // One core is left for the calling thread. An unknown core count is reported as 0 and
        // still gives one worker. Eight cores want 7, but with only 5 threads left to the user the
        // next step lowers that to 5 - 2 = 3.
        int wanted = std::clamp(cores - 1, 1, 7);
        if (const int left = ThreadsLeftForUser(); left >= 0)
            wanted = std::clamp(left - kThreadsKeptForLibraries, 0, wanted);
        workers_ = std::make_unique<Workers>(wanted);
        const int usual = std::clamp(cores - 1, 1, 7);
        if (workers_->started() < usual)
            Log("Sprite pictures: " + std::to_string(workers_->started()) + " worker threads instead of " +
                std::to_string(usual) + " (" +
                (workers_->started() < wanted ? "the system refused a thread: " + workers_->failure()
                                              : std::string("the user's thread limit, ulimit -u")) +
                ")" + (workers_->started() == 0 ? "; pictures are made on the main thread" : ""));
    }
    return *workers_;
}

bool SpriteStore::LoadManifest(const fs::path& manifest) {
    auto entries = ReadSpriteManifest(manifest);
    if (!entries) return false;
    for (auto& [name, entry] : *entries) {
        if (entries_.find(name) == entries_.end()) entries_.emplace(name, Slot{entry});
    }
    return true;
}

void SpriteStore::RegisterSizes(ResourceRegistry& registry) const {
    for (const auto& [name, slot] : entries_) {
        if (registry.FindSprite(name)) continue;
        Sprite s;
        s.name = name;
        s.width = static_cast<float>(slot.entry.width);
        s.height = static_cast<float>(slot.entry.height);
        registry.RegisterSprite(s);
    }
}

bool SpriteStore::Has(std::string_view name) const {
    return entries_.find(name) != entries_.end();
}

// The pointer stays valid for the store's lifetime, because entries are added but never erased.
const SpriteEntry* SpriteStore::Find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second.entry;
}

int SpriteStore::textures() const {
    int n = 0;
    for (const auto& [name, slot] : entries_) n += slot.texture != nullptr;
    return n;
}

std::size_t SpriteStore::textureBytes() const {
    std::size_t bytes = 0;
    for (const auto& [name, slot] : entries_) {
        int w = 0, h = 0;
        if (slot.texture && SDL_QueryTexture(slot.texture, nullptr, nullptr, &w, &h) == 0)
            bytes += static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    }
    return bytes;
}

// In exact mode a need of 0.7 is 44.8 sixty-fourths, rounded up to 45/64 = 0.703125. The 1e-3
// keeps a need that is already on a 1/64 mark from slipping to the next one through float noise.
float SpriteStore::FirstScale(float neededScale) const {
    return exact_ ? std::min(4.0f, std::ceil(neededScale * 64.0f - 1e-3f) / 64.0f)
                  : RasterScaleFor(neededScale);
}

float SpriteStore::ScaleToMake(const Slot& slot, float neededScale) const {
    if (slot.broken) return 0.0f;
    // The need is capped at 4 as well; otherwise a sprite drawn at 5x would never count as
    // covered.
    if (slot.texture && slot.scale + 1e-4f >= std::min(neededScale, 4.0f)) return 0.0f;
    // A sprite that outgrows its texture is mostly one being animated larger: at the exact size it
    // would be rasterised again every frame of the animation, so it grows by the coarse steps.
    const float scale = slot.texture ? RasterScaleFor(neededScale) : FirstScale(neededScale);
    if (slot.texture && slot.scale >= scale) return 0.0f;
    return scale;
}

SDL_Texture* SpriteStore::Get(std::string_view name, float neededScale) {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        // emplace succeeds only the first time a name is seen, which limits the message to one per
        // name.
        if (reportedMissing_.emplace(std::string(name), true).second)
            Log("No art for sprite \"" + std::string(name) + "\"; it is not drawn");
        return nullptr;
    }
    Slot& slot = it->second;
    if (slot.broken) return nullptr;
    const float scale = ScaleToMake(slot, neededScale);
    if (scale <= 0.0f) return slot.texture;
    if (auto picture = PictureFor(it->first, slot, scale)) {
        // Runs on the calling thread, so the frame waits for this one picture. The returned
        // texture belongs to the store and is destroyed when the sprite grows or the textures are
        // released.
        picture->Make();
        if (SDL_Texture* t = Finish(it->first, slot, scale, *picture)) return t;
    }
    return slot.texture;  // keep the smaller one if growing failed
}

void SpriteStore::Prepare(const std::vector<Want>& wants) {
    // name and slot point into entries_, whose map nodes do not move; nothing is added to it while
    // the jobs exist.
    struct Job {
        const std::string* name;
        Slot* slot;
        float scale;
        Picture picture;
    };
    std::vector<Job> jobs;
    for (const Want& w : wants) {
        auto it = entries_.find(w.name);
        // Unknown names are passed over silently here; Get reports them when they are drawn.
        if (it == entries_.end()) continue;
        const float scale = ScaleToMake(it->second, w.scale);
        if (scale <= 0.0f) continue;
        // A sprite drawn twice at different sizes is made once, at the larger.
        auto same =
            std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.slot == &it->second; });
        if (same != jobs.end()) {
            same->scale = std::max(same->scale, scale);
            continue;
        }
        jobs.push_back(Job{&it->first, &it->second, scale, {}});
    }
    if (jobs.size() < 2) return;  // one picture: Get makes it where it is drawn
    for (Job& j : jobs) {
        // Done before any worker starts, as PictureFor may log and mark the slot broken. A job
        // without a picture keeps an empty svg path, which the two steps below use to skip it.
        if (auto picture = PictureFor(*j.name, *j.slot, j.scale)) j.picture = std::move(*picture);
    }
    // Each index touches only its own job and the vector no longer grows, so the jobs need no
    // lock. Capturing by reference works because RunAll returns only when all are finished.
    workers().RunAll(jobs.size(), [&](std::size_t i) {
        if (!jobs[i].picture.svg.empty()) jobs[i].picture.Make();
    });
    // Textures are made here, one after another, since SDL's renderer must be used from its own
    // thread.
    for (Job& j : jobs)
        if (!j.picture.svg.empty()) Finish(*j.name, *j.slot, j.scale, j.picture);
}

void SpriteStore::Prewarm(float scale) {
    if (!cacheWritable_) return;  // nothing would be kept
    if (!swept_) {
        // Kills while the cache filled left temporaries. Here, after the first frame, not before it.
        swept_ = true;
        RemoveStaleCacheTemporaries(cacheDir_);
    }
    for (auto& [name, slot] : entries_) {
        // Uses the same rounding as a first draw, so a later Get at this scale arrives at the same
        // pixel size and finds the PNG.
        const float at = FirstScale(scale);
        if (slot.broken || (slot.texture && slot.scale >= at)) continue;
        auto picture = PictureFor(name, slot, at);
        if (!picture) continue;
        picture->keep = false;
        // std::function needs a copyable callable and Picture owns its surface through a
        // unique_ptr, hence the shared_ptr. A false return means there are no workers, so trying
        // the remaining sprites would be pointless.
        if (!workers().Background([p = std::make_shared<Picture>(std::move(*picture))] { p->Make(); })) return;
    }
}

void SpriteStore::FinishBackgroundWork() {
    // Without a pool nothing was ever queued, and none is created just to wait on it.
    if (workers_) workers_->WaitForBackground();
}

bool SpriteStore::IsOpaque(SDL_Texture* texture) const {
    return opaque_.count(texture) != 0;
}

void SpriteStore::ReleaseTextures() {
    // The set is keyed by address, and a later texture may reuse a freed one's, so stale entries
    // could call a transparent texture opaque.
    opaque_.clear();
    for (auto& [name, slot] : entries_) {
        if (slot.texture) SDL_DestroyTexture(slot.texture);
        slot.texture = nullptr;
        slot.scale = 0.0f;
    }
}

std::optional<SpriteStore::Picture> SpriteStore::PictureFor(const std::string& name, Slot& slot,
                                                            float scale) {
    int w = std::max(1, static_cast<int>(std::lround(slot.entry.width * scale)));
    int h = std::max(1, static_cast<int>(std::lround(slot.entry.height * scale)));
    if (w > kMaxTextureSide || h > kMaxTextureSide) {
        // One factor for both sides keeps the proportions: a 1024 x 512 sprite at 4x would be 4096
        // x 2048 and becomes 2048 x 1024. The slot still records the scale asked for, so a capped
        // sprite is not made again every frame.
        const float shrink = static_cast<float>(kMaxTextureSide) / static_cast<float>(std::max(w, h));
        w = std::max(1, static_cast<int>(w * shrink));
        h = std::max(1, static_cast<int>(h * shrink));
    }
    if (!fs::exists(slot.entry.file)) {
        Log("Art file missing for sprite \"" + name + "\": " + slot.entry.file.string());
        // Stops further attempts, so a missing file is logged once and not every frame.
        slot.broken = true;
        return std::nullopt;
    }
    Picture p;
    p.svg = slot.entry.file;
    p.width = w;
    p.height = h;
    if (cacheWritable_) p.cacheDir = cacheDir_;
    return p;
}

SDL_Texture* SpriteStore::Finish(const std::string& name, Slot& slot, float scale, Picture& picture) {
    for (const std::string& line : picture.log) Log(line);
    // One failed write turns caching off for the rest of the run: later pictures get no cacheDir,
    // and Prewarm returns at once. Testing the flag also keeps the message from repeating within a
    // batch.
    if (picture.cacheWriteFailed && cacheWritable_) {
        Log("Sprite cache " + cacheDir_.string() + " is not writable; sprites are rasterised every start");
        cacheWritable_ = false;
    }
    cacheHits_ += picture.fromCache;
    rasterised_ += picture.rasterised;
    if (!picture.surface) {
        // Neither flag set means the SVG could not be read or rendered, and trying again would not
        // help. Other failures leave the slot open to another attempt.
        if (!picture.fromCache && !picture.rasterised) slot.broken = true;
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, picture.surface.get());
    picture.surface.reset();  // the texture has the pixels now
    if (!texture) {
        Log("Can not make a texture for sprite \"" + name + "\": " + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, IsAdditiveSprite(name) ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    ++texturesMade_;
    // The old texture goes only after its replacement exists, so any failure above leaves the
    // smaller one usable. Its address leaves opaque_ too, before a new texture can take it over.
    if (slot.texture) {
        opaque_.erase(slot.texture);
        SDL_DestroyTexture(slot.texture);
    }
    slot.texture = texture;
    slot.scale = scale;
    if (picture.opaque) opaque_.insert(texture);
    return texture;
}

}  // namespace crumble
