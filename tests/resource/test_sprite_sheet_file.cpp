/*
 * Checks how a sprite sheet file is cut into image bytes, a text table of frames and a twelve-byte
 * trailer, eight hex digits and four underscores, that gives the table's length. Rows of input and
 * expected result test the trailer arithmetic in parsePlistBufLen and the table text in
 * parsePlistInfo separately. The last test drives read over whole files, where the two steps meet.
 * The image pointer it returns lies inside the buffer passed in, so that buffer has to outlive the
 * result.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "SpriteSheetFile.h"
#include "support/LogCapture.h"

using Layout = SpriteSheetFile::Layout;

namespace {

// The pointer borrows the string's storage, so the string has to stay alive and unchanged while
// the result is in use.
const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// A literal with its zero bytes kept.
template <size_t N>
std::string withZeros(const char (&s)[N]) {
    // N counts the terminator that ends the literal, so one is taken off; a string built from the
    // bare pointer would stop at the first zero byte.
    return std::string(s, N - 1);
}

// trailerFor(42) gives 0000002A____. The width is a minimum, so lengths up to FFFFFFFF keep the
// trailer at twelve characters.
std::string trailerFor(size_t n) {
    char t[16];
    snprintf(t, sizeof t, "%08zX____", n);
    return t;
}

// In a Sheet row the two lengths plus the twelve trailer bytes add up to the file size; in a
// PlainImage row the image is the whole file, trailer included; an Unfit row has zero for both.
struct TrailerCase {
    const char* label;
    std::string file;
    Layout layout;
    size_t imageLength;
    size_t tableLength;
};
void PrintTo(const TrailerCase& c, std::ostream* os) { *os << c.label; }


class Trailer : public ::testing::TestWithParam<TrailerCase> {};

TEST_P(Trailer, CutsTheFile) {
    const TrailerCase& c = GetParam();
    SpriteSheetFile::Split split = SpriteSheetFile::parsePlistBufLen(bytesOf(c.file), c.file.size());
    EXPECT_EQ(split.layout, c.layout);
    EXPECT_EQ(split.imageLength, c.imageLength);
    EXPECT_EQ(split.tableLength, c.tableLength);
}

// With the trailer it makes a 62-byte file: 0x2A asks for a table of 42 bytes and leaves 62 - 12 -
// 42 = 8 for the image.
const std::string k50(50, 'i');  // image and table bytes ahead of the trailer

// The digits are expected to read as strtoul does in base 16: leading blanks, a sign or 0x are
// accepted and the first other character ends the number. Zero, or no digits at all, means a plain
// image. The image must keep at least one byte: 0x31 = 49 leaves one of the 50, 0x32 = 50 leaves
// none and is Unfit. A minus sign wraps -1 to a huge value that cannot fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Trailer,
    ::testing::Values(
        TrailerCase{"empty", "", Layout::PlainImage, 0, 0},
        TrailerCase{"onlyTheMark", "____", Layout::PlainImage, 4, 0},
        TrailerCase{"twelveBytes", "0000000A____", Layout::PlainImage, 12, 0},
        TrailerCase{"thirteenBytesHoldNoTable", "x00000001____", Layout::Unfit, 0, 0},
        TrailerCase{"noMark", k50 + "0000002A___x", Layout::PlainImage, 62, 0},
        TrailerCase{"threeMarks", k50 + "0000002A0___", Layout::PlainImage, 62, 0},
        TrailerCase{"zero", k50 + "00000000____", Layout::PlainImage, 62, 0},
        TrailerCase{"hex2A", k50 + "0000002A____", Layout::Sheet, 8, 42},
        TrailerCase{"lowerCase", k50 + "0000002a____", Layout::Sheet, 8, 42},
        TrailerCase{"largestThatFits", k50 + "00000031____", Layout::Sheet, 1, 49},
        TrailerCase{"tooLargeByOne", k50 + "00000032____", Layout::Unfit, 0, 0},
        TrailerCase{"tooLarge", k50 + "FFFFFFFF____", Layout::Unfit, 0, 0},
        TrailerCase{"junkAfterDigits", k50 + "2Azzzzzz____", Layout::Sheet, 8, 42},
        TrailerCase{"digitsAfterJunk", k50 + "2A 00010____", Layout::Sheet, 8, 42},
        TrailerCase{"leadingBlanks", k50 + "\t  0002A____", Layout::Sheet, 8, 42},
        TrailerCase{"hexPrefix", k50 + "0x00002A____", Layout::Sheet, 8, 42},
        TrailerCase{"prefixWithoutDigits", k50 + "      0x____", Layout::PlainImage, 62, 0},
        TrailerCase{"plusSign", k50 + "+000002A____", Layout::Sheet, 8, 42},
        TrailerCase{"minusSignIsHuge", k50 + "-0000001____", Layout::Unfit, 0, 0},
        TrailerCase{"minusZero", k50 + "-0000000____", Layout::PlainImage, 62, 0},
        TrailerCase{"blanksOnly", k50 + "        ____", Layout::PlainImage, 62, 0},
        TrailerCase{"noDigits", k50 + "zzzzzzzz____", Layout::PlainImage, 62, 0}),
    [](const ::testing::TestParamInfo<TrailerCase>& info) { return std::string(info.param.label); });

struct Frame {
    std::string name;
    float x, y, w, h, ox, oy, ow, oh;
    bool rotated;
};

void expectFrames(const PlistInfo& info, const std::vector<Frame>& want) {
    // Stops before the loop would index past the shorter list. It leaves only this helper, so the
    // calling test carries on after the failure is recorded.
    ASSERT_EQ(info.frames.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const SpriteFrameInfo& f = info.frames[i];
        const Frame& w = want[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(f.name, w.name);
        EXPECT_FLOAT_EQ(f.rect.origin.x, w.x);
        EXPECT_FLOAT_EQ(f.rect.origin.y, w.y);
        EXPECT_FLOAT_EQ(f.rect.size.width, w.w);
        EXPECT_FLOAT_EQ(f.rect.size.height, w.h);
        EXPECT_FLOAT_EQ(f.offset.x, w.ox);
        EXPECT_FLOAT_EQ(f.offset.y, w.oy);
        EXPECT_FLOAT_EQ(f.originalSize.width, w.ow);
        EXPECT_FLOAT_EQ(f.originalSize.height, w.oh);
        EXPECT_EQ(f.rotated, w.rotated);
    }
}

struct TableCase {
    const char* label;
    std::string table;  // all n bytes, including the last one that belongs to no line
    std::vector<Frame> frames;
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.label; }


class FrameTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(FrameTable, ReadsTheLines) {
    const TableCase& c = GetParam();
    // Kept for the comparison at the end: the buffer belongs to the caller, and the parser must
    // not write terminators into it while splitting lines.
    const std::string before = c.table;
    std::unique_ptr<PlistInfo> info = SpriteSheetFile::parsePlistInfo(c.table.data(), c.table.size());
    ASSERT_NE(info, nullptr);
    expectFrames(*info, c.frames);
    EXPECT_FALSE(info->loaded);
    EXPECT_EQ(info->useCount, 0);
    EXPECT_EQ(c.table, before);
}

// The eight numbers all differ, so two swapped fields cannot go unnoticed.
const Frame kA{"a", 1, 2, 3, 4, 5, 6, 7, 8, true};
const Frame kB{"b", 10, 20, 30, 40, -1, -2, 32, 48, false};

// A line needs ten non-empty fields, and a run of bars is one separator: a||1|...|8 has nine and
// is dropped. Numbers read as atof does, so 2e1 is 20, 0x10 is 16 and abc is 0; a last field of x1
// therefore means not rotated. Without a final line feed, a line ending in |10 still reads as 1,
// while one ending in |1 is left with nine fields and dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTable,
    ::testing::Values(
        TableCase{"oneFrame", "header\na|1|2|3|4|5|6|7|8|1\n", {kA}},
        TableCase{"twoFramesInOrder", "h\na|1|2|3|4|5|6|7|8|1\nb|10|20|30|40|-1|-2|32|48|0\n", {kA, kB}},
        TableCase{"headerIsNeverRead", "a|1|2|3|4|5|6|7|8|1\nb|10|20|30|40|-1|-2|32|48|0\n", {kB}},
        TableCase{"runsOfBars", "h\n||a||1|2|||3|4|5|6|7|8|1||\n", {kA}},
        TableCase{"emptyFieldMeansNineFields", "h\na||1|2|3|4|5|6|7|8\nb|10|20|30|40|-1|-2|32|48|0\n", {kB}},
        TableCase{"fewerThanTen", "h\na|1|2|3|4|5|6|7|8\n", {}},
        TableCase{"emptyLines", "h\n\n\na|1|2|3|4|5|6|7|8|1\n\n", {kA}},
        TableCase{"elevenFields", "h\na|1|2|3|4|5|6|7|8|1|extra|more\n", {kA}},
        TableCase{"noLineFeed", "a|1|2|3|4|5|6|7|8|1 header only", {}},
        TableCase{"onlyTheHeader", "header\n", {}},
        TableCase{"oneByte", "\n", {}},
        // The table's last byte belongs to no line: without a final line feed
        // the last line loses its last character.
        TableCase{"lastLineWithoutLineFeed", "h\na|1|2|3|4|5|6|7|8|10", {kA}},
        TableCase{"lastLineLosesItsField", "h\nb|10|20|30|40|-1|-2|32|48|0\na|1|2|3|4|5|6|7|8|1", {kB}},
        TableCase{"crlf", "h\r\na|1|2|3|4|5|6|7|8|1\r\nb|10|20|30|40|-1|-2|32|48|0\r\n", {kA, kB}},
        TableCase{"rotatedIsAnyNonZero", "h\na|1|2|3|4|5|6|7|8|-3\nb|10|20|30|40|-1|-2|32|48|x1\n", {kA, kB}},
        TableCase{"numbersReadAsAtof",
                  "h\nc| 1.5|2e1|0x10|abc|-0.25|+3|7px|8.|00\n",
                  {{"c", 1.5f, 20, 16, 0, -0.25f, 3, 7, 8, false}}},
        TableCase{"namesKeepTheirBlanks", "h\n a b.png |1|2|3|4|5|6|7|8|1\n", {{" a b.png ", 1, 2, 3, 4, 5, 6, 7, 8, true}}},
        // A zero byte ends its line's text; the next line is read as usual.
        TableCase{"zeroByteEndsTheLine",
                  withZeros("h\na|1|2|3\0|4|5|6|7|8|1\nb|10|20|30|40|-1|-2|32|48|0\n"),
                  {kB}},
        TableCase{"zeroByteAfterTheTenthField", withZeros("h\na|1|2|3|4|5|6|7|8|1\0junk\n"), {kA}}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.label); });

TEST(FrameTableCap, LooksAtTenThousandLinesAfterTheHeader) {
    std::string table = "header\n";
    // Five lines beyond the cap: f0 to f9999 are kept, f10000 to f10004 are ignored.
    for (int i = 0; i < SpriteSheetFile::kMaxFrameLines + 5; ++i) table += "f" + std::to_string(i) + "|1|2|3|4|5|6|7|8|0\n";
    std::unique_ptr<PlistInfo> info = SpriteSheetFile::parsePlistInfo(table.data(), table.size());
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->frames.size(), 10000u);
    EXPECT_EQ(info->frames.back().name, "f9999");

    // Skipped lines count towards the cap too.
    table = "header\n\n\n";
    // The two empty lines after the header use up two of the 10000, so the frames end at f9997.
    for (int i = 0; i < SpriteSheetFile::kMaxFrameLines; ++i) table += "f" + std::to_string(i) + "|1|2|3|4|5|6|7|8|0\n";
    info = SpriteSheetFile::parsePlistInfo(table.data(), table.size());
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->frames.size(), 9998u);
    EXPECT_EQ(info->frames.back().name, "f9997");
}

TEST(FrameTableEmpty, NoBytesGiveNoFrames) {
    std::unique_ptr<PlistInfo> info = SpriteSheetFile::parsePlistInfo(nullptr, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->frames.empty());
}

TEST(SpriteSheetRead, CutsImageAndTableOfAWholeFile) {
    const std::string image = "\x89PNG\r\n\x1a\n-not-really-an-image-";
    const std::string table = "exported by the tool\nhero_01|0|0|32|32|0|0|32|32|0\nhero_02|32|0|32|32|1|-1|34|34|1\n";
    const std::string file = image + table + trailerFor(table.size());

    // Set up before the first read, so the check at the end covers all four calls.
    testsupport::LogCapture capture;
    SpriteSheetFile::Contents sheet = SpriteSheetFile::read(bytesOf(file), file.size(), true);
    EXPECT_EQ(sheet.layout, Layout::Sheet);
    // The image is not copied: it starts at the first byte of the input, and file has to live as
    // long as sheet.image is read.
    EXPECT_EQ(sheet.image, bytesOf(file));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sheet.image), sheet.imageLength), image);
    ASSERT_NE(sheet.plistInfo, nullptr);
    expectFrames(*sheet.plistInfo, {{"hero_01", 0, 0, 32, 32, 0, 0, 32, 32, false},
                                    {"hero_02", 32, 0, 32, 32, 1, -1, 34, 34, true}});

    // A table that is not wanted (the sheet was parsed before) is left alone.
    SpriteSheetFile::Contents again = SpriteSheetFile::read(bytesOf(file), file.size(), false);
    EXPECT_EQ(again.layout, Layout::Sheet);
    EXPECT_EQ(again.imageLength, image.size());
    EXPECT_EQ(again.plistInfo, nullptr);

    // A plain image is the whole file and has no table.
    SpriteSheetFile::Contents plain = SpriteSheetFile::read(bytesOf(image), image.size(), true);
    EXPECT_EQ(plain.layout, Layout::PlainImage);
    EXPECT_EQ(plain.image, bytesOf(image));
    EXPECT_EQ(plain.imageLength, image.size());
    EXPECT_EQ(plain.plistInfo, nullptr);

    // A length that does not fit leaves neither image nor table.
    const std::string unfit = image + trailerFor(image.size());
    SpriteSheetFile::Contents none = SpriteSheetFile::read(bytesOf(unfit), unfit.size(), true);
    EXPECT_EQ(none.layout, Layout::Unfit);
    EXPECT_EQ(none.image, nullptr);
    EXPECT_EQ(none.imageLength, 0u);
    EXPECT_EQ(none.plistInfo, nullptr);

    EXPECT_EQ(capture.text(), "");  // the format itself reports nothing
}

}  // namespace
