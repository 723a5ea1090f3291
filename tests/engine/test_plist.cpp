/*
 * Writes small property list files to disk and checks what the two FileUtils readers, one for maps
 * and one for vectors, make of them. The fixture gives each test a fresh directory, and the free
 * helpers build the XML text that goes into it. Readable input is compared with exact Value trees.
 * Unreadable input must give an empty container and one log line per call, which is checked by
 * capturing the log around the call. The nesting tests approach the limit of 64 containers from
 * both sides.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

#include "platform/CCFileUtils.h"
#include "support/LogCapture.h"

using cocos2d::FileUtils;
using cocos2d::Value;
using cocos2d::ValueMap;
using cocos2d::ValueVector;

namespace {

const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// The parentheses make the right-hand side a std::string before kHeader is added; two plain
// character pointers could not be joined with +.
std::string plist(const std::string& body) { return kHeader + ("<plist version=\"1.0\">" + body + "</plist>\n"); }

// Opens the tag depth times, puts inner in the middle and closes it as often: nested("array", 2,
// "<true/>") gives <array><array><true/></array></array>. A depth of 0 returns inner alone.
std::string nested(const char* tag, int depth, const std::string& inner) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += std::string("<") + tag + ">";
    s += inner;
    for (int i = 0; i < depth; ++i) s += std::string("</") + tag + ">";
    return s;
}

// Counts newline characters, so a last line without its newline would not be counted.
size_t lineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

class PropertyList : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "plist_test_XXXXXX";
        // mkdtemp replaces the six X characters inside tmpl itself, so it needs the writable
        // buffer, and tmpl holds the real directory name only after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl + "/";
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + root_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    // Binary mode and the explicit size let NUL bytes through unchanged. The stream is closed when
    // the method returns, so the file is complete before a caller passes the path to a reader.
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = root_ + name;
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static FileUtils* fu() { return FileUtils::getInstance(); }

    // Ends in a slash, so a file name can be appended directly.
    std::string root_;
};

TEST_F(PropertyList, ReadsEveryKindOfASpriteSheet) {
    const std::string path = write("sheet.plist", plist(R"(
<dict>
    <key>frames</key>
    <dict>
        <key>hero_01.png</key>
        <dict>
            <key>frame</key><string>{{2,2},{30,40}}</string>
            <key>rotated</key><true/>
            <key>trimmed</key><false/>
        </dict>
    </dict>
    <key>metadata</key>
    <dict>
        <key>format</key><integer>2</integer>
        <key>textureFileName</key><string>hero.png</string>
        <key>scale</key><real>0.5</real>
        <key>big</key><integer>3000000000</integer>
        <key>huge</key><integer>-99999999999</integer>
        <key>created</key><date>2014-07-01T10:00:00Z</date>
        <key>blob</key><data>AAEC</data>
        <key>empty</key><string></string>
        <key>escaped</key><string>a &lt; b &amp; c</string>
        <key>list</key><array><integer>1</integer><string>two</string><array/></array>
    </dict>
</dict>)"));

    ValueMap map = fu()->getValueMapFromFile(path);
    ASSERT_EQ(map.size(), 2u);
    // These are references into map, so map has to outlive them. at() throws on a missing key,
    // where operator[] would quietly insert an empty value.
    const ValueMap& frame = map["frames"].asValueMap().at("hero_01.png").asValueMap();
    EXPECT_EQ(frame.at("frame"), Value("{{2,2},{30,40}}"));
    EXPECT_EQ(frame.at("rotated"), Value(true));
    EXPECT_EQ(frame.at("trimmed"), Value(false));

    const ValueMap& meta = map["metadata"].asValueMap();
    EXPECT_EQ(meta.at("format"), Value(2));
    EXPECT_EQ(meta.at("textureFileName"), Value("hero.png"));
    EXPECT_EQ(meta.at("scale"), Value(0.5));
    // 3000000000 is above the signed 32-bit maximum of 2147483647 but fits in 32 unsigned bits, so
    // an unsigned value is expected. The next number fits neither and is expected as a double.
    EXPECT_EQ(meta.at("big"), Value(3000000000u));
    EXPECT_EQ(meta.at("huge"), Value(-99999999999.0));
    // Dates and data blocks are expected as their plain text; the base64 is not decoded.
    EXPECT_EQ(meta.at("created"), Value("2014-07-01T10:00:00Z"));
    EXPECT_EQ(meta.at("blob"), Value("AAEC"));
    EXPECT_EQ(meta.at("empty"), Value(""));
    EXPECT_EQ(meta.at("escaped"), Value("a < b & c"));
    EXPECT_EQ(meta.at("list"), Value(ValueVector{Value(1), Value("two"), Value(ValueVector{})}));
}

TEST_F(PropertyList, KeysPairWithTheElementAfterThem) {
    // A key without a value is dropped, a value without a key is ignored, an
    // unknown element takes its key with it, and a repeated key keeps the last.
    const std::string path = write("keys.plist", plist(R"(
<dict>
    <key>lost</key>
    <key>kept</key><integer>1</integer>
    <string>orphan</string>
    <key>odd</key><widget>7</widget>
    <key>after</key><true/>
    <key>twice</key><integer>1</integer>
    <key>twice</key><integer>2</integer>
    <key>last</key>
</dict>)"));
    ValueMap map = fu()->getValueMapFromFile(path);
    // Comparing the whole map also proves that lost, orphan, odd and last left no entry behind.
    EXPECT_EQ(map, (ValueMap{{"kept", Value(1)}, {"after", Value(true)}, {"twice", Value(2)}}));
}

TEST_F(PropertyList, ReadsAnArrayAndABareTopElement) {
    EXPECT_EQ(fu()->getValueVectorFromFile(write("a.plist", plist("<array><real>1.5</real><false/></array>"))),
              (ValueVector{Value(1.5), Value(false)}));
    // Without the <plist> wrapper the top element itself is the list.
    EXPECT_EQ(fu()->getValueMapFromFile(write("bare.plist", "<dict><key>k</key><string>v</string></dict>")),
              (ValueMap{{"k", Value("v")}}));
}

TEST_F(PropertyList, ResolvesNamesThroughTheSearchPaths) {
    // FileUtils is one shared instance, so the old paths must be put back or later tests would
    // search this test's deleted directory. EXPECT does not leave the test on a mismatch, so the
    // last line still runs.
    const auto saved = fu()->getSearchPaths();
    write("found.plist", plist("<dict><key>k</key><integer>5</integer></dict>"));
    fu()->setSearchPaths({root_});
    EXPECT_EQ(fu()->getValueMapFromFile("found.plist"), (ValueMap{{"k", Value(5)}}));
    fu()->setSearchPaths(saved);
}

struct FailureCase {
    const char* label;
    const char* file;  // null: no file is written
    // A std::string rather than a character pointer, because the binary case holds a NUL: 8
    // letters and digits plus 3 more bytes make the 11 given as its length.
    std::string contents;
    // A fragment that the map reader's log line must contain.
    const char* logged;
};
// GoogleTest picks this up when it prints a parameter, so a failure shows the label and not the
// file's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }


// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class PropertyListFailure : public PropertyList, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PropertyListFailure, GivesEmptyAndOneLogLine) {
    const FailureCase& c = GetParam();
    const std::string path = c.file ? write(c.file, c.contents) : root_ + "missing.plist";
    {
        // Each reader has its own capture scope, so the count of one line belongs to a single
        // call, and the second call must report the failure again.
        testsupport::LogCapture capture;
        EXPECT_TRUE(fu()->getValueMapFromFile(path).empty());
        const std::string text = capture.text();
        EXPECT_EQ(lineCount(text), 1u) << text;
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    }
    {
        testsupport::LogCapture capture;
        EXPECT_TRUE(fu()->getValueVectorFromFile(path).empty());
        EXPECT_EQ(lineCount(capture.text()), 1u) << capture.text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PropertyListFailure,
    ::testing::Values(
        FailureCase{"missing", nullptr, "", "not found"},
        FailureCase{"empty", "empty.plist", "", "no readable XML"},
        FailureCase{"badXml", "bad.plist", plist("<dict><key>k</key><string>v</dict>"), "no readable XML"},
        FailureCase{"binary", "binary.plist", std::string("bplist00\0\x01\x02", 11), "no readable XML"},
        FailureCase{"noTopElement", "none.plist", plist(""), "holds no property list"},
        FailureCase{"wrongTop", "string.plist", plist("<string>x</string>"), "holds no property list"},
        // 70 containers parse as XML but nest beyond the reader's cap...
        FailureCase{"deepForTheReader", "deep.plist",
                    plist("<dict><key>k</key>" + nested("array", 70, "") + "</dict>"), "nests deeper than"},
        // ...and thousands are refused by the XML parser before any recursion.
        FailureCase{"deepForTheParser", "deeper.plist", plist(nested("dict", 5000, "")), "no readable XML"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

TEST_F(PropertyList, WrongTopKindFailsForTheOtherReader) {
    const std::string dict = write("d.plist", plist("<dict/>"));
    const std::string array = write("a.plist", plist("<array><integer>1</integer></array>"));
    // One capture spans both calls, so two lines are expected, each naming the kind that its
    // reader wanted and did not find.
    testsupport::LogCapture capture;
    EXPECT_TRUE(fu()->getValueVectorFromFile(dict).empty());
    EXPECT_TRUE(fu()->getValueMapFromFile(array).empty());
    EXPECT_EQ(lineCount(capture.text()), 2u) << capture.text();
    EXPECT_NE(capture.text().find("holds no property list array"), std::string::npos);
    EXPECT_NE(capture.text().find("holds no property list dict"), std::string::npos);
}

TEST_F(PropertyList, NestingIsCappedForArraysToo) {
    // Here the arrays start at the top element, so the cap is tested without a dict around them.
    const std::string path = write("deep.plist", plist(nested("array", 70, "<true/>")));
    testsupport::LogCapture capture;
    EXPECT_TRUE(fu()->getValueVectorFromFile(path).empty());
    EXPECT_EQ(lineCount(capture.text()), 1u) << capture.text();
    EXPECT_NE(capture.text().find("nests deeper than 64 levels"), std::string::npos);
}

TEST_F(PropertyList, NestingUpToTheCapIsRead) {
    // 64 containers in all: the outer dict and 63 arrays.
    const std::string path = write("ok.plist", plist("<dict><key>k</key>" + nested("array", 63, "<true/>") + "</dict>"));
    ValueMap map = fu()->getValueMapFromFile(path);
    // Points into map and moves one array inwards per step. If "k" were missing, operator[] would
    // insert an empty value, the loop would not run and the depth check would fail.
    const Value* v = &map["k"];
    int depth = 0;
    while (v->getType() == Value::Type::VECTOR) {
        // Must stop the test on failure, since the next line indexes element 0 and an empty array
        // has none.
        ASSERT_EQ(v->asValueVector().size(), 1u);
        v = &v->asValueVector()[0];
        ++depth;
    }
    EXPECT_EQ(depth, 63);
    // After 63 steps v rests on the innermost element, which shows that the content at the deepest
    // permitted level was read too.
    EXPECT_EQ(*v, Value(true));
}

}  // namespace
