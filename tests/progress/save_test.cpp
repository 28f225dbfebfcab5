/*
 * Checks the progress save from its exact bytes up to its recovery after damage. Most tests put a
 * file into the fixture's folder, call Start(), whose new GameData reads it, and compare both the
 * values in memory and the files left behind. Outside a batch each change is written at once and
 * the save before it becomes cookie.dat.bak, the file that recovery falls back on. Files have to
 * be written before Start(), and a GameData from an earlier Start() is gone after the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "progress/save_file.h"
#include "progress_fixture.h"
#include "scenes/play_scene.h"

namespace crumble::testing {
namespace {

// Compared character by character, so the order of the keys and the lack of spaces are part of
// what is checked.
const std::string kNewDocument =
    R"({"player_coin":0,"opened_level":1,"single_breaker":0,"row_breaker":0,"column_breaker":0,)"
    R"("rainbow_breaker":0,"oven_breaker":0,"begin_five_moves":0,"begin_rainbow":0,"begin_bomb_breaker":0,)"
    R"("level_statistics":[]})";

// The values come in as raw JSON text, so a test can also pass a fraction, a quoted number or an
// object where an array belongs. The eight fixed values all differ, so two mixed up keys would
// show.
std::string Document(const std::string& coin, const std::string& opened, const std::string& stats = "[]") {
    return R"({"player_coin":)" + coin + R"(,"opened_level":)" + opened +
           R"(,"single_breaker":1,"row_breaker":2,"column_breaker":3,"rainbow_breaker":4,"oven_breaker":5,)"
           R"("begin_five_moves":6,"begin_rainbow":7,"begin_bomb_breaker":8,"level_statistics":)" +
           stats + "}";
}

// The document inside a save file, or "" when it does not decode.
std::string TextOf(const std::vector<std::uint8_t>& bytes) {
    std::string why;
    return DecodeSaveStream(bytes, why).value_or("");
}

TEST_F(ProgressTest, AFirstStartWritesTheNewSaveByteForByte) {
    GameData& data = Start();
    const std::vector<std::uint8_t> bytes = Bytes("cookie.dat");
    ASSERT_EQ(bytes.size(), 234u);
    const std::vector<std::uint8_t> head = {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06,
                                            0x01, 0x00, 0x00, 0x00, 0xD1, 0x01, 0x7B};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 25), head);
    // The text starts at offset 24 and one byte follows it, which makes it 209 of the 234 bytes.
    // The head compared above includes the text's opening brace, so the two checks overlap by that
    // byte.
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.end() - 1), kNewDocument);
    EXPECT_EQ(bytes.back(), 0x0B);
    EXPECT_EQ(data.GetOpendedLevel(), 1);
    EXPECT_FALSE(std::filesystem::exists(File("cookie.dat.bak"))) << "nothing older to keep";
}

TEST_F(ProgressTest, ASaveLoadsAsWrittenAndKeepsTheMemberOrderOfItsEntries) {
    // Entries of another writer: members in another order, one extra member; a negative coin balance.
    const std::string stats =
        R"([{"level_star":2,"level_number":3,"level_score":1000},{"level_number":4,"note":"x","level_star":1,"level_score":50}])";
    Write("cookie.dat", EncodeSaveStream(Document("-5", "9", stats)));
    GameData& data = Start();
    EXPECT_EQ(data.GetPlayerCoin(), -5);
    EXPECT_EQ(data.GetOpendedLevel(), 9);
    EXPECT_EQ(data.GetOvenBreaker(), 5);
    EXPECT_EQ(data.GetBeginBombBreaker(), 8);
    EXPECT_EQ(data.GetLevelScore(3), 1000);
    EXPECT_EQ(data.GetLevelStar(4), 1);
    // A level without an entry reads as 0 for both score and stars.
    EXPECT_EQ(data.GetLevelScore(5), 0);
    EXPECT_EQ(data.GetLevelStar(5), 0);

    // 1200 beats the stored 1000 but 1 star does not beat 2, so only the score changes. The member
    // order of the entry and the unknown "note" in the other one have to survive the rewrite.
    data.SaveLevelStatistics(3, 1200, 1);
    EXPECT_EQ(
        TextOf(Bytes("cookie.dat")),
        Document(
            "-5", "9",
            R"([{"level_star":2,"level_number":3,"level_score":1200},{"level_number":4,"note":"x","level_star":1,"level_score":50}])"));
}

TEST_F(ProgressTest, BestScoreAndBestStarsAreKeptApartAndEverySaveIsWritten) {
    GameData& data = Start();
    data.SaveLevelStatistics(3, 1000, 2);
    const std::string first = TextOf(Bytes("cookie.dat"));
    EXPECT_NE(first.find(R"({"level_number":3,"level_score":1000,"level_star":2})"), std::string::npos)
        << first;
    // A lower score with more stars: the entry keeps 1000 from the first play and takes 3 stars
    // from the second.
    data.SaveLevelStatistics(3, 800, 3);
    const std::string second = TextOf(Bytes("cookie.dat"));
    EXPECT_NE(second.find(R"("level_statistics":[{"level_number":3,"level_score":1000,"level_star":3}])"),
              std::string::npos)
        << second;
    EXPECT_EQ(TextOf(Bytes("cookie.dat.bak")), first) << "the save before is the backup";
    EXPECT_EQ(data.GetLevelScore(3), 1000);
    EXPECT_EQ(data.GetLevelStar(3), 3);
    // A second result for a level updates its entry and adds no other.
    ASSERT_EQ(data.levelStatistics().size(), 1u);

    GameData& again = Start();
    EXPECT_EQ(again.GetLevelScore(3), 1000);
    EXPECT_EQ(again.GetLevelStar(3), 3);
}

TEST_F(ProgressTest, OpenedLevelIsNeverBelowOneOnLoadingButPrepareRaisesOnlyZero) {
    for (const std::string opened : {"0", "-4"}) {
        Write("cookie.dat", EncodeSaveStream(Document("0", opened)));
        EXPECT_EQ(Start().GetOpendedLevel(), 1) << opened;
    }
    GameData& data = Start();
    // Set directly on the field, past the correction made on loading, so that PrepareGameData
    // meets the value itself.
    data.openedLevel = 0;
    EXPECT_NE(data.PrepareGameData().find(R"("opened_level":1,)"), std::string::npos);
    data.openedLevel = -2;
    EXPECT_NE(data.PrepareGameData().find(R"("opened_level":-2,)"), std::string::npos);
    // A negative level is neither corrected in the text nor in the field.
    EXPECT_EQ(data.openedLevel, -2);
}

TEST_F(ProgressTest, ABatchOfChangesIsOneSave) {
    GameData& data = Start();
    data.SavePlayerCoin(10);
    const std::string before = TextOf(Bytes("cookie.dat"));
    {
        // The save is written when this object goes out of scope, so the files are compared after
        // the closing brace.
        GameData::SaveBatch batch(data);
        data.SaveOpendedLevel(37);
        data.SavePlayerCoin(500);
        EXPECT_EQ(TextOf(Bytes("cookie.dat")), before) << "nothing written inside the batch";
    }
    // Had each change been saved on its own, the backup would now hold level 37 with the old 10
    // coins.
    EXPECT_EQ(TextOf(Bytes("cookie.dat.bak")), before)
        << "the backup is the save before the batch, not a half";
    GameData& again = Start();
    EXPECT_EQ(again.GetPlayerCoin(), 500);
    EXPECT_EQ(again.GetOpendedLevel(), 37);
}

// Tests and simulated plays: the progress of a play lives in memory, whatever save the folder holds.
TEST_F(ProgressTest, WithoutWritingTheProgressStaysInMemory) {
    Write("cookie.dat", EncodeSaveStream(Document("300", "12")));
    const std::vector<std::uint8_t> before = Bytes("cookie.dat");
    // Turned off before Start(), so the new GameData does not take its values from the file
    // either. The stored 300 and 12 differ from the starting values, which makes a read visible.
    GameData::SetWritesSave(false);
    GameData& data = Start();
    EXPECT_EQ(data.GetPlayerCoin(), 0) << "the starting values, not the player's";
    EXPECT_EQ(data.GetOpendedLevel(), 1);
    data.SavePlayerCoin(99);
    data.SaveLevelStatistics(1, 10, 1);
    EXPECT_EQ(data.GetPlayerCoin(), 99);
    EXPECT_EQ(data.GetLevelStar(1), 1);
    EXPECT_EQ(Bytes("cookie.dat"), before);
    EXPECT_FALSE(std::filesystem::exists(File("cookie.dat.bak")));

    // Turned off under a living instance that reads and writes the save: it stops writing.
    GameData::SetWritesSave(true);
    GameData& writing = Start();
    GameData::SetWritesSave(false);
    // The switch counts at the time of each save, not only when the instance is created.
    writing.SavePlayerCoin(1);
    EXPECT_EQ(Bytes("cookie.dat"), before);
}

// What the window and replay do before their first scene: the play scene's services then keep the
// progress in the data folder's save.
TEST_F(ProgressTest, AProgramThatWritesTheSaveGivesItToThePlayScene) {
    Write("cookie.dat", EncodeSaveStream(Document("42", "3")));
    // Only an empty world is made here, not Start(), so that EnsureGameServices has to supply the
    // GameData itself.
    backend.emplace();
    EnsureGameServices(backend->world());
    ASSERT_NE(GameData::instance, nullptr);
    EXPECT_EQ(GameData::instance->GetPlayerCoin(), 42);
    GameData::instance->SaveLevelStatistics(3, 500, 2);
    EXPECT_NE(TextOf(Bytes("cookie.dat")).find(R"("level_number":3)"), std::string::npos);
}

TEST_F(ProgressTest, InitialPlayerPrefsSeedsOnlyMissingSwitches) {
    backend.emplace();
    // A choice the player already made has to survive the seeding, while the missing "sound_on"
    // becomes 1. The default of -1 below would expose a key that was not stored.
    Prefs::SetInt("music_on", 0);
    backend->world().CreateObject("InitialPlayerPrefs")->AddComponent<InitialPlayerPrefs>();
    EXPECT_EQ(Prefs::GetInt("music_on", -1), 0);
    EXPECT_EQ(Prefs::GetInt("sound_on", -1), 1);
}

// A save that exists and does not decode is never overwritten: it is kept under a name saying so,
// the backup is taken when it decodes, and a line says what happened.
TEST_F(ProgressTest, ADamagedSaveIsKeptAndTheBackupTakesItsPlace) {
    // The two saves differ in both values, so the loaded 250 and 11 can only come from the backup.
    const std::vector<std::uint8_t> good = EncodeSaveStream(Document("300", "12"));
    const std::vector<std::uint8_t> older = EncodeSaveStream(Document("250", "11"));
    // Takes the bytes by value, so each case damages a copy and "good" stays whole for the next
    // one.
    auto with = [](std::vector<std::uint8_t> b, std::size_t at, std::uint8_t v) {
        b[at] = v;
        return b;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // A part of the reason expected in the log, which ties each kind of damage to its own
        // message.
        const char* why;
    };
    // The cases go from the outside in: first the stream around the text, then the JSON, then its
    // keys and values. Offset 24 is the first character of the text, and 2147483648 is one more
    // than a 32-bit signed integer can hold.
    const std::vector<Case> cases = {
        {"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + 120), "ends inside its text"},
        {"empty", {}, "empty"},
        {"header", with(good, 9, 2), "header"},
        {"no end record", with(good, good.size() - 1, 0x0A), "end record"},
        {"tail",
         [&] {
             auto b = good;
             b.push_back(0x0B);
             return b;
         }(),
         "follow the end record"},
        {"invalid json", with(good, 24, '#'), "not valid JSON"},
        {"not an object", EncodeSaveStream("[1,2]"), "not an object"},
        {"missing key", EncodeSaveStream(R"({"player_coin":1})"), "no \"opened_level\""},
        {"fraction", EncodeSaveStream(Document("1.5", "3")), "not a whole number"},
        {"text value", EncodeSaveStream(Document("\"7\"", "3")), "not a whole number"},
        {"too large", EncodeSaveStream(Document("2147483648", "3")), "not a whole number"},
        {"entry key", EncodeSaveStream(Document("1", "3", R"([{"level_number":1,"level_score":5}])")),
         "no \"level_star\""},
        {"statistics", EncodeSaveStream(Document("1", "3", "{}")), "not an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, because a damaged copy left by the case before would make the
        // next one take a numbered name.
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
        Write("cookie.dat", c.bytes);
        Write("cookie.dat.bak", older);
        // A new capture for each case, so a line logged for an earlier one cannot satisfy the
        // checks below.
        LogCapture log;
        GameData& data = Start();
        EXPECT_EQ(data.GetPlayerCoin(), 250);
        EXPECT_EQ(data.GetOpendedLevel(), 11);
        EXPECT_EQ(Bytes("cookie.dat.damaged"), c.bytes) << "kept as it was";
        // Compared as bytes: the restored file is identical to the backup, not just equal in its
        // values.
        EXPECT_EQ(Bytes("cookie.dat"), older) << "the backup is the save again";
        EXPECT_TRUE(log.Contains(c.why)) << (log.lines().empty() ? "" : log.lines().front());
        EXPECT_TRUE(log.Contains("kept as " + File("cookie.dat.damaged").string()));
        EXPECT_TRUE(log.Contains("restored from " + File("cookie.dat.bak").string()));
    }
}

TEST_F(ProgressTest, WhenTheBackupIsDamagedTooBothAreKeptAndANewSaveStarts) {
    const std::vector<std::uint8_t> bad = {0x00, 0x01, 0x02};
    // A valid stream around broken JSON, so the two files fail at different stages and both still
    // have to be kept.
    const std::vector<std::uint8_t> badBackup = EncodeSaveStream("{");
    Write("cookie.dat", bad);
    Write("cookie.dat.bak", badBackup);
    LogCapture log;
    GameData& data = Start();
    EXPECT_EQ(data.GetPlayerCoin(), 0);
    EXPECT_EQ(Bytes("cookie.dat.damaged"), bad);
    EXPECT_EQ(Bytes("cookie.dat.bak.damaged"), badBackup);
    EXPECT_EQ(TextOf(Bytes("cookie.dat")), kNewDocument);
    EXPECT_TRUE(log.Contains("starting from a new save"));

    // Damaged again: the copy kept before stays, the new one gets a name of its own.
    Write("cookie.dat", {0x42});
    Start();
    EXPECT_EQ(Bytes("cookie.dat.damaged"), bad);
    // The first copy has the plain name and numbering starts at 2, so no earlier damaged save is
    // replaced.
    EXPECT_EQ(Bytes("cookie.dat.damaged.2"), std::vector<std::uint8_t>{0x42});
}

TEST_F(ProgressTest, AMissingSaveWithABackupIsRestoredAndNoBackupIsAFirstStart) {
    Write("cookie.dat.bak", EncodeSaveStream(Document("40", "6")));
    LogCapture log;
    EXPECT_EQ(Start().GetPlayerCoin(), 40);
    EXPECT_TRUE(log.Contains("is missing"));
    // The restored progress is also back on disk under the save's own name, without waiting for
    // the next change.
    EXPECT_EQ(TextOf(Bytes("cookie.dat")), Document("40", "6"));
}

TEST_F(ProgressTest, AnUnreadableSaveIsMovedAsideNotReplaced) {
    // A folder in the save's place exists but cannot be read as a file. The entry inside it shows
    // that the whole folder is moved with its contents, not deleted or made anew.
    std::filesystem::create_directories(File("cookie.dat") / "inside");
    Write("cookie.dat.bak", EncodeSaveStream(Document("8", "2")));
    EXPECT_EQ(Start().GetPlayerCoin(), 8);
    EXPECT_TRUE(std::filesystem::is_directory(File("cookie.dat.damaged") / "inside"));
    EXPECT_EQ(TextOf(Bytes("cookie.dat")), Document("8", "2"));
}

}  // namespace
}  // namespace crumble::testing
