/*
 * Answers HTTP requests on a loopback port with replies chosen by a test's handler. The
 * constructor opens the socket and starts the accepting thread, which gives each connection a
 * thread of its own to read one request, record it, call the handler and write the reply. Handlers
 * can therefore run at the same time on several threads. The threads poll in 20 ms steps so that
 * they notice stop_ soon, and mutex_ guards the connection threads and the recorded calls.
 */
#include "services/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace crumble::test {

namespace {

bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a client that has hung up into a failed send; otherwise SIGPIPE could
        // end the test process. A send may also take only part of the data, hence the loop.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

LocalServer::LocalServer(Handler handler) : handler_(std::move(handler)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    addr.sin_port = 0;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_, 64);
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started here and not in the initialiser list, because acceptor_ is declared before mutex_
    // and connections_, which Accept uses.
    acceptor_ = std::thread([this] { Accept(); });
}

LocalServer::~LocalServer() {
    stop_ = true;
    // With the acceptor gone nothing more is added to connections_, so the swap below takes them
    // all.
    acceptor_.join();
    ::close(listen_);
    std::vector<std::thread> open;
    {
        std::lock_guard lock(mutex_);
        open.swap(connections_);
    }
    // Joined without the lock, since a connection thread may still need mutex_ to record its call.
    for (auto& t : open) t.join();
}

std::vector<HttpCall> LocalServer::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void LocalServer::Accept() {
    while (!stop_) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept(listen_, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LocalServer::Serve(int fd) {
    std::string in;
    char buf[4096];
    std::size_t headerEnd = std::string::npos;
    std::size_t length = 0;
    while (!stop_) {
        // With the header ending at 100 and a length of 38, the request is complete at 100 + 4 +
        // 38 = 142 bytes.
        if (headerEnd != std::string::npos && in.size() >= headerEnd + 4 + length) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
        if (headerEnd == std::string::npos && (headerEnd = in.find("\r\n\r\n")) != std::string::npos) {
            const std::size_t at = in.find("Content-Length:");
            if (at != std::string::npos && at < headerEnd) length = std::stoul(in.substr(at + 15));
        }
    }
    HttpCall call;
    if (headerEnd != std::string::npos) {
        // For "POST /form HTTP/1.1" the spaces are at 4 and 10, so the path is the 5 characters
        // from 5.
        const std::size_t sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
        call.method = in.substr(0, sp1);
        call.path = in.substr(sp1 + 1, sp2 - sp1 - 1);
        call.body = in.substr(headerEnd + 4);
        {
            std::lock_guard lock(mutex_);
            // Recorded before the reply goes out, so a test holding its result finds the call in
            // calls().
            calls_.push_back(call);
        }
        const HttpReply reply = handler_(call);
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                           "\r\nContent-Type: " + reply.contentType + "\r\nConnection: close\r\n";
        switch (reply.mode) {
            case HttpReply::Mode::Normal:
                SendAll(fd, head + "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body);
                break;
            case HttpReply::Mode::Huge:
            case HttpReply::Mode::HugeUnsized: {
                if (reply.mode == HttpReply::Mode::Huge)
                    head += "Content-Length: " + std::to_string(reply.hugeBytes) + "\r\n";
                if (!SendAll(fd, head + "\r\n")) break;
                const std::string chunk(64 << 10, '[');
                // The default 50 MiB is 800 chunks, unless the client hangs up or the server stops
                // first.
                for (std::size_t sent = 0; sent < reply.hugeBytes && !stop_; sent += chunk.size())
                    if (!SendAll(fd, chunk)) break;
                break;
            }
            case HttpReply::Mode::Stall:
                // Promises 1000 bytes and sends 8, then holds the connection open until the client
                // leaves or the server stops.
                SendAll(fd, head + "Content-Length: 1000\r\n\r\n{\"data\":");
                while (!stop_) {
                    pollfd p{fd, POLLIN, 0};
                    if (::poll(&p, 1, 20) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) break;
                }
                break;
        }
    }
    ::close(fd);
}

}  // namespace crumble::test
