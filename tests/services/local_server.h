// A small HTTP server on 127.0.0.1 for the tests of the online services: each request is answered by
// the test's handler, which can also send a huge body or stall.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace crumble::test {

struct HttpCall {
    std::string method;
    std::string path;
    std::string body;
};

struct HttpReply {
    enum class Mode { Normal, Huge, HugeUnsized, Stall };
    int status = 200;
    std::string contentType = "application/json";
    std::string body{};
    Mode mode = Mode::Normal;
    std::size_t hugeBytes = std::size_t{50} << 20;
};

class LocalServer {
  public:
    using Handler = std::function<HttpReply(const HttpCall&)>;
    explicit LocalServer(Handler handler);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<HttpCall> calls() const;

  private:
    void Accept();
    void Serve(int fd);

    Handler handler_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<HttpCall> calls_;
};

}  // namespace crumble::test
