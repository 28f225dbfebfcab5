/*
 * Checks how ParseSpriteManifest reports bad input at two levels. A fault inside one entry drops
 * that entry and adds a line to skipped, while the others stay in sprites. A fault in the document
 * as a whole leaves sprites without a value and explains itself in error, under the name passed as
 * second argument.
 */
#include "platform/sprite_manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace crumble {
namespace {

// A bad entry costs only itself, with a line naming it; the one that once aborted the window and the
// replay ("width": "wide") among them.
TEST(SpriteManifest, SkipsEachBadEntryWithAMessage) {
    const SpriteManifestRead read = ParseSpriteManifest(R"({"sprites": {
        "good": {"file": "art/sq.svg", "width": 95.4, "height": 260},
        "wide": {"file": "art/sq.svg", "width": "wide", "height": 10},
        "escape": {"file": "../etc/passwd", "width": 10, "height": 10},
        "absolute": {"file": "/etc/passwd", "width": 10, "height": 10},
        "flat": {"file": "art/sq.svg", "width": 0, "height": 10},
        "huge": {"file": "art/sq.svg", "width": 100000, "height": 10},
        "nofile": {"width": 10, "height": 10},
        "": {"file": "art/sq.svg", "width": 10, "height": 10},
        "list": [1, 2]}})",
                                                         "sprites.json");
    ASSERT_TRUE(read.sprites.has_value()) << read.error;
    ASSERT_EQ(read.sprites->size(), 1u);
    const SpriteManifestEntry& good = read.sprites->at("good");
    EXPECT_EQ(good.file, "art/sq.svg");
    // A fraction is accepted but stored whole: 95.4 becomes 95.
    EXPECT_EQ(good.width, 95);
    EXPECT_EQ(good.height, 260);
    // Nine entries went in, so one sprite and eight messages account for each.
    ASSERT_EQ(read.skipped.size(), 8u);
    bool namedWide = false;
    for (const std::string& line : read.skipped)
        namedWide |= line == "sprite manifest sprites.json: entry \"wide\" skipped (width and height must be "
                             "numbers from 1 to 4096)";
    EXPECT_TRUE(namedWide);
}

TEST(SpriteManifest, AnUnusableDocumentGivesNoSprites) {
    // The brackets balance, so only the depth of 100000 nested arrays makes this text unusable.
    const std::string deep = "{\"sprites\": {\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}}";
    for (const std::string& text : {std::string("{\"sprites\": {"), std::string("[1]"),
                                    std::string("{\"sprites\": []}"), deep}) {
        const SpriteManifestRead read = ParseSpriteManifest(text, "m.json");
        // Cut to 40 characters because the deep text is over 200000 long.
        EXPECT_FALSE(read.sprites.has_value()) << text.substr(0, 40);
        EXPECT_NE(read.error.find("sprite manifest m.json"), std::string::npos) << read.error;
    }
}

}  // namespace
}  // namespace crumble
