/*
 * Performs HTTP requests on worker threads and hands the results back at the start of a world
 * frame. Send queues a job, a worker runs it through the transport and files the result, and
 * Deliver, hooked into the world, calls the callbacks. The mutex guards the job and result queues,
 * and is held neither during a transfer nor during a callback. The newest client on a thread is
 * the one the Http functions use.
 */
#include "platform/network.h"

#include <algorithm>
#include <cctype>

#include "platform/log.h"
#include "platform/world.h"

namespace crumble {

namespace {
// Set per thread, so Http::Send works only on a thread that created a client, not on the workers.
thread_local HttpClient* current = nullptr;
}

bool IsWebUrl(std::string_view url) {
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    std::size_t rest = 0;
    auto starts = [&](std::string_view scheme) {
        if (url.size() < scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        rest = scheme.size();
        return true;
    };
    if (!starts("http://") && !starts("https://")) return false;
    // A host must follow (not a path, a query or user information alone).
    const std::string_view after = url.substr(rest);
    const std::size_t end = after.find_first_of("/?#");
    const std::string_view authority = after.substr(0, end);
    const std::size_t at = authority.rfind('@');
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    return !host.empty() && host.front() != ':';
}

HttpClient::HttpClient(World& world, std::unique_ptr<HttpTransport> transport, int threads)
    : world_(world), transport_(std::move(transport)) {
    previous_ = current;
    current = this;
    hook_ = world_.AddFrameStartHook([this] { Deliver(); });
    for (int k = 0; k < std::max(threads, 1); ++k) workers_.emplace_back([this] { Work(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // Jobs not yet started are dropped, and their callbacks are not called.
        jobs_.clear();
    }
    wake_.notify_all();
    // Joining comes before the members go away, as workers use them. A transfer under way is
    // waited for; it is given stop_ so it can end early.
    for (auto& t : workers_) t.join();
    world_.RemoveFrameStartHook(hook_);
    if (current == this) current = previous_;
}

HttpClient* HttpClient::Current() {
    return current;
}

void HttpClient::Send(HttpRequest request, Done done) {
    ++pending_;
    std::lock_guard lock(mutex_);
    if (!IsWebUrl(request.url)) {
        HttpResult refused;
        refused.error = "refused: not an http or https URL";
        // A refusal takes the same route as a real result, so the callback runs in a later Deliver
        // and not inside Send.
        finished_.push_back({std::move(refused), std::move(done)});
        return;
    }
    jobs_.push_back({std::move(request), std::move(done)});
    wake_.notify_one();
}

int HttpClient::pending() const {
    return pending_;
}

void HttpClient::Deliver() {
    std::vector<Finished> ready;
    {
        std::lock_guard lock(mutex_);
        // Swapping the list out frees the lock before the callbacks run, so a callback may call
        // Send, which takes the same mutex. Results filed meanwhile wait for the next Deliver.
        ready.swap(finished_);
    }
    for (auto& f : ready) {
        // Lowered before the callback, which therefore sees a count without its own request.
        --pending_;
        if (f.done) f.done(f.result);
    }
}

void HttpClient::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs unlocked, so with several workers the transport gets overlapping calls.
        HttpResult result = transport_->Perform(job.request, stop_);
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            finished_.push_back({std::move(result), std::move(job.done)});
        }
        // Called on the worker thread, after the result is filed and the lock released.
        if (wake_fn_) wake_fn_();
    }
}

namespace Http {

bool Available() {
    return current != nullptr;
}

bool Send(HttpRequest request, HttpClient::Done done) {
    if (!current) return false;
    current->Send(std::move(request), std::move(done));
    return true;
}

}  // namespace Http

}  // namespace crumble
