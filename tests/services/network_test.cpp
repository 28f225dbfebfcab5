/*
 * Checks the HTTP client against the local server: when and where results are delivered, how
 * failures and limits are reported, which URLs are accepted, how forms are encoded and what
 * shutting down does. A test that needs a server installs its handler with Serve, then calls
 * StartGame to create the world and the client. Http::Send starts a request, and its callback runs
 * only while frames are stepped, so tests wait through Pump or Fetch.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/log.h"
#include "services/service_fixture.h"

namespace crumble::test {
namespace {

using Mode = HttpReply::Mode;

class Network : public ServiceTest {
  protected:
    // Sends one request and waits for its result.
    std::optional<HttpResult> Fetch(HttpRequest request) {
        // The callback writes to this local by reference, so keep a request's time limit below the
        // 10 seconds waited here. An empty return means that no callback ran in that time.
        std::optional<HttpResult> got;
        Http::Send(std::move(request), [&](const HttpResult& r) { got = r; });
        Pump([&] { return got.has_value(); }, 10.0);
        return got;
    }
};

TEST_F(Network, ResultsArriveOnTheWorldsThreadAtTheStartOfAFrame) {
    Serve([](const HttpCall&) { return HttpReply{.body = "{\"data\":[]}"}; });
    StartGame();
    std::thread::id ranOn;
    std::optional<HttpResult> got;
    ASSERT_TRUE(Http::Send({.url = server->url() + "/x"}, [&](const HttpResult& r) {
        // Notes the delivering thread, to compare with the test's own thread, which steps the
        // frames.
        ranOn = std::this_thread::get_id();
        got = r;
    }));
    // However long the transfer takes, nothing is delivered between frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(got);
    ASSERT_TRUE(Pump([&] { return got.has_value(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(got->ok());
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->text(), "{\"data\":[]}");
    EXPECT_EQ(client->pending(), 0);
}

TEST_F(Network, FailuresAreReportedNotDelivered) {
    Serve([](const HttpCall& call) {
        if (call.path == "/missing") return HttpReply{.status = 404, .body = "no"};
        if (call.path == "/huge") return HttpReply{.mode = Mode::Huge};
        if (call.path == "/huge-unsized") return HttpReply{.mode = Mode::HugeUnsized};
        // Every other path stalls, which is how "/stall" gets its reply.
        return HttpReply{.mode = Mode::Stall};
    });
    StartGame();
    struct Case {
        const char* path;
        HttpResult::Outcome outcome;
        const char* error;
    };
    const Case cases[] = {
        {"/missing", HttpResult::Outcome::HttpError, "HTTP 404"},
        {"/huge", HttpResult::Outcome::NetworkError, "reply larger than 1048576 bytes"},
        {"/huge-unsized", HttpResult::Outcome::NetworkError, "reply larger than 1048576 bytes"},
        {"/stall", HttpResult::Outcome::NetworkError, "no complete reply within 500 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto start = std::chrono::steady_clock::now();
        // The 0.5 seconds here are the 500 ms in the expected error. Both huge replies offer 50
        // MiB against the limit of 1048576 bytes, one announcing its size and one leaving the
        // client to count.
        std::optional<HttpResult> got = Fetch({.url = server->url() + c.path, .timeoutSeconds = 0.5});
        ASSERT_TRUE(got);
        EXPECT_EQ(got->outcome, c.outcome);
        EXPECT_EQ(got->error, c.error);
        // A reply cut off by a limit must not hand over the part that arrived. The 404 is left out
        // of this check because its reply is complete and has a body.
        if (c.outcome == HttpResult::Outcome::NetworkError) {
            EXPECT_TRUE(got->body.empty());
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "limits end a transfer early";
    }
}

TEST_F(Network, OnlyWebLinksAreFetched) {
    // Needs no server: the table goes only through IsWebUrl, and the one request sent is refused.
    // The game is still started so that there is a client to refuse it.
    StartGame();
    struct Case {
        const char* url;
        bool web;
    };
    // The scheme may be in capitals, but a host is required, and a space or line break anywhere in
    // these addresses rules them out.
    const Case cases[] = {
        {"http://example.test/a.png", true},
        {"HTTPS://example.test", true},
        {"https://user@example.test:8080/x?y#z", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"ftp://example.test/", false},
        {"http://", false},
        {"https:///path", false},
        {"http://exa mple.test/", false},
        {"http://example.test/\nHost: evil", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWebUrl(c.url), c.web) << c.url;
    // A refused URL still reaches the callback, as a result with an error, so Fetch does not wait
    // in vain.
    std::optional<HttpResult> got = Fetch({.url = "file:///etc/passwd"});
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok());
    EXPECT_TRUE(got->body.empty());
    EXPECT_EQ(got->error, "refused: not an http or https URL");
}

TEST_F(Network, FormFieldsAreEncoded) {
    Serve([](const HttpCall&) { return HttpReply{.body = "ok"}; });
    StartGame();
    HttpRequest post{.method = HttpRequest::Method::PostForm, .url = server->url() + "/form"};
    // Left as they are, the & and = in this value would read as the start of another field; the
    // space must become %20.
    post.form = {{"app_id", "1008"}, {"device_token", "a b&c=d"}};
    std::optional<HttpResult> got = Fetch(post);
    ASSERT_TRUE(got && got->ok());
    ASSERT_EQ(server->calls().size(), 1u);
    EXPECT_EQ(server->calls()[0].method, "POST");
    EXPECT_EQ(server->calls()[0].body, "app_id=1008&device_token=a%20b%26c%3Dd");
}

TEST_F(Network, ShuttingDownCancelsATransferInFlight) {
    Serve([](const HttpCall&) { return HttpReply{.mode = Mode::Stall}; });
    StartGame();
    bool delivered = false;
    Http::Send({.url = server->url() + "/stall", .timeoutSeconds = 30.0}, [&](const HttpResult&) { delivered = true; });
    // Gives the transfer time to get under way, so that the reset meets it in flight. With its
    // limit at 30 seconds, only cancelling can end it within the 3 allowed below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // The world outlives the client here, so one more frame would show a result that was still
    // queued.
    backend->Step(0.1f);
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(Http::Available());
    EXPECT_FALSE(Http::Send({.url = "http://127.0.0.1/"}, [](const HttpResult&) {})) << "no client, no send";
}

}  // namespace
}  // namespace crumble::test
