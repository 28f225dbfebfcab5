// A data folder of its own and a game started and restarted in it, as a player would.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "level/configure.h"
#include "platform/headless/headless.h"
#include "platform/storage.h"
#include "platform/world.h"
#include "progress/game_data.h"

namespace crumble::testing {

class ProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() / ("crumble-progress-" + std::to_string(::getpid()) +
                                                        "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Storage::SetDataDir(dir);
        Prefs::Reload();
        GameData::SetWritesSave(true);  // as the game's programs run
    }
    void TearDown() override {
        backend.reset();
        GameData::SetWritesSave(false);
        Storage::SetDataDir({});
        Prefs::Reload();
        std::filesystem::remove_all(dir);
    }

    // A new run of the game: the previous one's objects are gone, a new GameData reads the save.
    GameData& Start() {
        backend.reset();
        backend.emplace();
        backend->world().CreateObject("Configure")->AddComponent<Configure>();
        return *backend->world().CreateObject("GameData")->AddComponent<GameData>();
    }

    std::filesystem::path File(const std::string& name) const { return dir / name; }
    std::vector<std::uint8_t> Bytes(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path dir;
    std::optional<HeadlessBackend> backend;
};

}  // namespace crumble::testing
