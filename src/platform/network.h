#pragma once

// HTTP for the game's online services. Transfers run on worker threads; their results are handed to
// the world's own thread at the start of a frame (World::AddFrameStartHook), so game code stays
// single-threaded. The transfer itself is a backend (platform/curl); a build or a run without one has
// no network and every send is refused at once.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace crumble {

class World;

struct HttpRequest {
    enum class Method { Get, PostForm };
    Method method = Method::Get;
    std::string url{};                                      // http:// or https:// only
    std::vector<std::pair<std::string, std::string>> form{};  // PostForm fields, sent url-encoded
    std::size_t maxBytes = std::size_t{1} << 20;            // a longer reply is cut off as an error
    double timeoutSeconds = 10.0;                           // the whole transfer, connection included
};

struct HttpResult {
    enum class Outcome { Ok, NetworkError, HttpError };
    Outcome outcome = Outcome::NetworkError;
    long status = 0;  // HTTP status when a reply came
    std::vector<std::uint8_t> body{};
    std::string error{};  // what went wrong, as one line (empty when ok)

    bool ok() const { return outcome == Outcome::Ok; }
    std::string text() const { return std::string(body.begin(), body.end()); }
};

// Whether a link may be fetched or opened: an http or https URL with a host, and no control
// characters or spaces anywhere in it.
bool IsWebUrl(std::string_view url);

// One blocking transfer; runs on a worker thread. `cancel` turns true when the client shuts down and
// the transfer should end as soon as it can.
class HttpTransport {
  public:
    virtual ~HttpTransport() = default;
    virtual HttpResult Perform(const HttpRequest& request, const std::atomic<bool>& cancel) = 0;
};

// Runs requests of one world on `threads` worker threads. Construct and destroy it on the world's
// thread, before the world goes; while it lives it is that thread's client (HttpClient::Current).
// Destruction cancels the transfers still running and drops results not yet delivered.
class HttpClient {
  public:
    using Done = std::function<void(const HttpResult&)>;

    HttpClient(World& world, std::unique_ptr<HttpTransport> transport, int threads = 2);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues the request; `done` runs on the world's thread at the start of a later frame. A URL that
    // is not http or https is refused: `done` then gets a network error, still in a later frame.
    void Send(HttpRequest request, Done done);
    // Requests sent whose result has not been delivered yet.
    int pending() const;
    // Delivers the results that are ready (the frame-start hook calls it).
    void Deliver();
    // Called on a worker thread each time a result is ready, so a loop asleep until its next input
    // runs a frame for it. Set before the first Send.
    void SetWake(std::function<void()> wake) { wake_fn_ = std::move(wake); }

    static HttpClient* Current();

  private:
    struct Job {
        HttpRequest request;
        Done done;
    };
    struct Finished {
        HttpResult result;
        Done done;
    };
    void Work();

    World& world_;
    std::unique_ptr<HttpTransport> transport_;
    int hook_ = 0;
    HttpClient* previous_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Finished> finished_;
    int pending_ = 0;  // main thread only
    std::atomic<bool> stop_{false};
    std::function<void()> wake_fn_;
    std::vector<std::thread> workers_;
};

// What game code calls. Without a client on this thread nothing is sent: false, and `done` never runs.
namespace Http {
bool Available();
bool Send(HttpRequest request, HttpClient::Done done);
}  // namespace Http

}  // namespace crumble
