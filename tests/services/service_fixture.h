// A headless world with the real HTTP client, a local server, and a data folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/curl/curl_transport.h"
#include "platform/headless/headless.h"
#include "platform/network.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "services/local_server.h"
#include "services/service_settings.h"

namespace crumble::test {

// A 2 x 2 PNG.
inline const std::string kPng = std::string(
    "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x02\x00\x00\x00\x02\x08\x06\x00\x00\x00\x72\xb6\x0d\x24"
    "\x00\x00\x00\x11IDATx\x9c\x63\xb8\xd0\xe0\xf0\x1f\x84\x19\x60\x0c\x00\x5b\x94\x0a\x3d\xf8\xec\xa2\x28"
    "\x00\x00\x00\x00IEND\xae\x42\x60\x82",
    74);

class ServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("no_proxy", "127.0.0.1", 1);  // the local server is never behind a proxy
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("crumble-services-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Storage::SetDataDir(dir_);
        Prefs::Reload();
    }
    void TearDown() override {
        StopGame();
        server.reset();
        ServiceSettings::Set({});
        Storage::SetDataDir({});
        Prefs::Reload();
        std::filesystem::remove_all(dir_);
    }

    void Serve(LocalServer::Handler handler) { server = std::make_unique<LocalServer>(std::move(handler)); }
    // A new run of the game, pointed at the server when there is one.
    HeadlessBackend& StartGame(bool network = true) {
        StopGame();
        ServiceSettings s;
        if (server) s.serviceUrl = server->url();
        ServiceSettings::Set(s);
        backend.emplace();
        // The pictures the feed and the ads use, so missing art does not fill the log.
        for (const char* name : {"ui/badge", "ui/button_blue", "ui/button_orange", "ui/button_red", "ui/button_grey",
                                 "ui/panel", "ui/panel_ribbon", "ui/close", "ui/background_map", "ui/top_bar"})
            Resources::RegisterSprite(Sprite{name, 100.0f, 100.0f});
        if (network) client = std::make_unique<HttpClient>(backend->world(), MakeCurlTransport());
        return *backend;
    }
    void StopGame() {
        client.reset();  // before its world
        backend.reset();
    }
    // Frames until `done` holds, with the network working meanwhile; false after `seconds` of real time.
    bool Pump(const std::function<bool()>& done, double seconds = 5.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            backend->Step(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool Settle(double seconds = 5.0) {
        return Pump([this] { return !client || client->pending() == 0; }, seconds);
    }

    std::unique_ptr<LocalServer> server;
    std::optional<HeadlessBackend> backend;
    std::unique_ptr<HttpClient> client;

  private:
    std::filesystem::path dir_;
};

}  // namespace crumble::test
