// The attribute number box, numbered names and the genre list, as pure rules.
#include "fileops/attributecommands.h"

#include <gtest/gtest.h>

using namespace pw::fileops;

namespace {

// The four boxes add up to one number. The first box alone gives 32 and all four give 39. Boxes
// two and three together give 3, so the last box is worth 4.
TEST(AttributeRules, NumberOfTheBoxes) {
    EXPECT_EQ(attributeNumber(false, true, true, false), 3);
    EXPECT_EQ(attributeNumber(true, true, true, true), 39);
    EXPECT_EQ(attributeNumber(true, false, false, false), 32);
    EXPECT_EQ(attributeNumber(false, false, false, false), 0);
}

// Only the leading integer is kept. "1.5" gives 1 and "-1.5" gives -1, leading zeros and a leading
// space go, and text without digits becomes 0.
TEST(AttributeRules, NumberBoxKeepsTheIntegerPartOfWhatWasTyped) {
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "0"}, {"", "0"},    {"12abc", "12"},    {"1.5", "1"}, {"-1.5", "-1"}, {"-", "0"},
        {"-x", "0"},  {"007", "7"}, {"99999", "99999"}, {" 5", "5"},  {"32", "32"},
    };
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(normalizedAttributeNumber(QString::fromUtf8(typed)), QString::fromUtf8(kept)) << typed;
}

// The counter goes before the last extension only, which is lowercased while the base keeps its
// case. A name without an extension just gets the suffix.
TEST(AttributeRules, NumberedNamesTakeTheLastExtensionInLowerCase) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"Song.MP3", 1, "Song (1).mp3"}, {"Song.MP3", 12, "Song (12).mp3"}, {"a.tar.GZ", 2, "a.tar (2).gz"},
        {"Song", 3, "Song (3)"},         {"歌曲.Mp3", 1, "歌曲 (1).mp3"},
    };
    for (const auto& [box, counter, name] : cases)
        EXPECT_EQ(numberedName(QString::fromUtf8(box), counter), QString::fromUtf8(name)) << box;
}

// Entries 0 to 147 match genres of the same number, and the last entry, None, maps to genre 255.
// Any genre without an entry, including 148, maps to -1.
TEST(AttributeRules, GenreListHas149EntriesEndingInNone) {
    ASSERT_EQ(genreEntryCount(), 149);
    const std::tuple<int, const char*, int> cases[] = {
        {0, "Blues", 0},        {1, "ClassicRock", 1},  {14, "Rhythm&Blues", 14}, {60, "Top", 60},
        {123, "ACapella", 123}, {147, "SynthPop", 147}, {148, "None", 255},
    };
    for (const auto& [entry, name, genre] : cases) {
        EXPECT_EQ(genreEntryName(entry), QString::fromUtf8(name)) << entry;
        EXPECT_EQ(genreOfEntry(entry), genre);
        EXPECT_EQ(entryOfGenre(genre), entry);
    }
    for (int genre : {148, 200, 254, -1, 256})
        EXPECT_EQ(entryOfGenre(genre), -1) << genre;
}

} // namespace
