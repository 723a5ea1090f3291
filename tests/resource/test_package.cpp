// The zip readers, enciphered packages, XXTEA and the string scramble.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PackageKeys.h"
#include "UtilEx.h"
#include "Xxtea.h"
#include "ZipFileEx.h"
#include "lib/common/Settings.h"
#include "package_fixtures.h"

using namespace fixtures;

namespace {

// A refused block and an empty plain text would both come back as "", so the verdict goes to *ok,
// which is written on every call.
std::string decipher(const std::string& cipher, const std::string& key, bool* ok) {
    size_t length = 0;
    unsigned char* plain = resource::xxteaDecrypt(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size(),
                                                  reinterpret_cast<const unsigned char*>(key.data()), &length);
    *ok = plain != nullptr;
    // Built from pointer and length, because the plain text may hold zero bytes of its own.
    std::string out = plain ? std::string(reinterpret_cast<char*>(plain), length) : "";
    if (plain) {
        EXPECT_EQ(plain[length], 0) << "a zero byte follows the plain text";
    }
    // The buffer belongs to the caller once the cipher returns it. free() does nothing with null,
    // so the refused case needs no branch.
    free(plain);
    return out;
}

// A refusal shows here only as an empty string; there is no flag as in decipher().
std::string encipherRaw(const std::string& plain, const std::string& key) {
    size_t length = 0;
    unsigned char* c = resource::xxteaEncrypt(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                              reinterpret_cast<const unsigned char*>(key.data()), &length);
    std::string out = c ? std::string(reinterpret_cast<char*>(c), length) : "";
    free(c);
    return out;
}

}  // namespace

// ---- XXTEA -----------------------------------------------------------------

TEST(Xxtea, RoundTripsEveryShortLengthAndRefusesAnotherKey) {
    // The two keys differ in the last byte alone, so a cipher that ignored the end of the key
    // would fail here.
    const std::string key = "0123456789abcdef", other = "0123456789abcdeg";
    // The fixed seed gives the same texts on every run, so a failing length can be repeated.
    std::mt19937 rng(7);
    for (size_t n = 1; n <= 70; ++n) {
        SCOPED_TRACE(n);
        std::string plain(n, '\0');
        for (char& c : plain) c = static_cast<char>(rng());
        // For n = 5 the text fills two words and the length takes a third: (5 + 3) / 4 * 4 + 4 =
        // 12 bytes.
        std::string cipher = encipherRaw(plain, key);
        // Whole words, one more for the length.
        EXPECT_EQ(cipher.size(), (n + 3) / 4 * 4 + 4);
        // Compares eight bytes at most, and fewer for a shorter text: for n = 3 the first three.
        EXPECT_NE(cipher.substr(0, std::min<size_t>(n, 8)), plain.substr(0, std::min<size_t>(n, 8)));
        bool ok = false;
        EXPECT_EQ(decipher(cipher, key, &ok), plain);
        EXPECT_TRUE(ok);
        decipher(cipher, other, &ok);
        EXPECT_FALSE(ok) << "a wrong key leaves a length that does not fit";
    }
}

TEST(Xxtea, RefusesMalformedBlocks) {
    const std::string key = "0123456789abcdef";
    bool ok = true;
    // Starts at 7 so that the 0 expected below can only come from the refused call.
    size_t length = 7;
    EXPECT_EQ(resource::xxteaEncrypt(reinterpret_cast<const unsigned char*>(""), 0,
                                     reinterpret_cast<const unsigned char*>(key.data()), &length),
              nullptr);
    EXPECT_EQ(length, 0u);
    // 9 and 15 bytes are not whole words. 4 bytes are one, but a block needs at least two: one of
    // text and one for the length.
    for (const std::string& bad : {std::string(), std::string(4, 'x'), std::string(9, 'x'), std::string(15, 'x')}) {
        decipher(bad, key, &ok);
        EXPECT_FALSE(ok) << bad.size() << " bytes";
    }
    // Any flipped bit scrambles the whole block, the length word included.
    std::string cipher = encipherRaw("twelve bytes", key);
    // The 12 bytes of text and the length word make 16 bytes, and each of them is damaged once.
    for (size_t i = 0; i < cipher.size(); ++i) {
        std::string damaged = cipher;
        damaged[i] ^= 0x10;
        bool fine = false;
        std::string plain = decipher(damaged, key, &fine);
        // A damaged length word may still happen to fit, so a block that is accepted passes too,
        // as long as its text is different.
        EXPECT_TRUE(!fine || plain != "twelve bytes") << i;
    }
}

TEST(Xxtea, AgreesWithTheToolsCipher) {
    // The tool's Python cipher and ours are written apart; a package made by
    // one must open with the other.
    std::string base = ::testing::TempDir() + "xxtea-agree-" + std::to_string(getpid());
    // There is no fixture in this test, so it makes its own directory, named after the process so
    // that parallel runs stay apart, and removes it at the end.
    fs::create_directories(base + "/src");
    writeRaw(base + "/src/t.txt", "the same bytes on both sides");
    ASSERT_EQ(runTool({"--key", "ABCDEFGHIJKLMNOP", "--sign", "SSSSSSSSSSSSSSSS", base + "/src", base + "/p"}), 0);
    std::string package = readRaw(base + "/p");
    // Stops the test before substr(16), which throws when the string is shorter than that. More
    // than 16 bytes also means that something follows the sign.
    ASSERT_GT(package.size(), 16u);
    EXPECT_EQ(package.substr(0, 16), "SSSSSSSSSSSSSSSS");
    bool ok = false;
    std::string archive = decipher(package.substr(16), "ABCDEFGHIJKLMNOP", &ok);
    ASSERT_TRUE(ok);
    // These four bytes open the first local header of a zip, so the plain text is the archive
    // itself and not just a block whose length happened to fit.
    EXPECT_EQ(archive.substr(0, 4), "PK\x03\x04");
    fs::remove_all(base);
}

// ---- the readers, as one table ---------------------------------------------

class Readers : public PackageTest {};

// Every row goes through one of the two text readers, and the returned text, the number of log
// lines and the reason in them are compared. The path rows matter as much as the archive rows,
// since a refused path must leave one line and no text.
TEST_F(Readers, Table) {
    const std::map<std::string, std::string> one = {{"list.txt", "version 42\n"}};
    const std::string plain = toolPackage("plain.zip", one, {"--plain"});
    const std::string enciphered = toolPackage("enciphered.pkg", one);
    // Only the key differs. The sign still marks the file as a package, so the reader gets as far
    // as deciphering; with a foreign sign it would take the file for a plain zip.
    const std::string wrongKey = toolPackage("wrongkey.pkg", one, {"--key", "aaaaaaaaaaaaaaaa"});
    const std::string emptyPlain = toolPackage("empty.zip", {}, {"--plain"});
    const std::string emptyEnciphered = toolPackage("empty.pkg", {});
    // An entry without bytes is a success, and only the missing log line sets it apart from a
    // failed read.
    const std::string zeroByte = toolPackage("zero.pkg", {{"nothing.txt", ""}});
    // The tool writes a folder in name order, so "1first" leads the directory.
    const std::map<std::string, std::string> three = {
        {"1first.txt", "first"}, {"2second.txt", "second"}, {"3third.txt", "third"}};
    const std::string firstPlain = toolPackage("three.zip", three, {"--plain"});
    const std::string firstEnciphered = toolPackage("three.pkg", three);
    const std::string shortFile = at("short.pkg");
    writeRaw(shortFile, "PK\x03\x04 too short");  // 15 bytes: neither signed nor a zip
    const std::string zeroLength = at("zero-length.pkg");
    writeRaw(zeroLength, "");

    enum Reader { kPlain, kDeciphering };
    // Several successes and all the failures give an empty text, so the line count is what tells
    // them apart.
    struct Row {
        const char* what;
        Reader reader;
        std::string path;
        std::string expected;
        size_t lines;        // log lines the call leaves
        const char* reason;  // text one of them holds
    };
    // The row with the zero byte passes the length 5 along with its literal; read as a C string,
    // the literal would end before its first character and the path would be a good one.
    const Row rows[] = {
        {"plain zip, plain reader", kPlain, plain, "version 42\n", 0, ""},
        {"plain zip, deciphering reader", kDeciphering, plain, "version 42\n", 0, ""},
        {"enciphered package, deciphering reader", kDeciphering, enciphered, "version 42\n", 0, ""},
        {"enciphered package, plain reader", kPlain, enciphered, "", 1, "is no zip archive"},
        {"shorter than the sign", kDeciphering, shortFile, "", 1, "is no zip archive"},
        {"shorter than the sign, plain reader", kPlain, shortFile, "", 1, "is no zip archive"},
        {"wrong key", kDeciphering, wrongKey, "", 1, "cannot be deciphered"},
        {"empty archive, plain", kPlain, emptyPlain, "", 0, ""},
        {"empty archive, enciphered", kDeciphering, emptyEnciphered, "", 0, ""},
        {"0-byte entry", kDeciphering, zeroByte, "", 0, ""},
        {"first entry, plain", kPlain, firstPlain, "first", 0, ""},
        {"first entry, enciphered", kDeciphering, firstEnciphered, "first", 0, ""},
        {"empty file", kDeciphering, zeroLength, "", 1, "is empty"},
        // The file layer reports a missing file itself; an absolute name is
        // found as it stands, so only the failed read is logged.
        {"missing file", kPlain, at("missing.zip"), "", 1, "Get data from file"},
        {"path that climbs out", kPlain, "../" + plain, "", 1, "refused the path"},
        {"path that climbs out, deciphering", kDeciphering, at("x/../enciphered.pkg"), "", 1, "refused the path"},
        {"path with a zero byte", kDeciphering, enciphered + std::string("\0.txt", 5), "", 1, "refused the path"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string text;
        auto lines = linesDuring([&] {
            text = row.reader == kPlain ? UtilEx::readZipText(row.path) : UtilEx::readZipXXText(row.path);
        });
        EXPECT_EQ(text, row.expected);
        EXPECT_EQ(lines.size(), row.lines) << joined(lines);
        // A row without log lines has no reason to look for.
        if (row.lines > 0) {
            EXPECT_NE(joined(lines).find(row.reason), std::string::npos) << joined(lines);
        }
    }
    // Nothing of a package is ever written beside it or under the data path.
    EXPECT_FALSE(fs::exists(UtilEx::getTempFile(enciphered)));
    EXPECT_FALSE(fs::exists(UtilEx::getTempFile(plain)));
}

TEST_F(Readers, NativeReadersHandOutAZeroTerminatedBuffer) {
    const std::string zeroByte = toolPackage("zero.pkg", {{"nothing.txt", ""}});
    const std::string text = toolPackage("text.pkg", {{"t.txt", std::string("a\0b", 3)}});
    // Starts at -1, a value no reader should leave, so the 0 below shows that the call wrote the
    // size.
    ssize_t size = -1;
    unsigned char* bytes = UtilEx::readZipXXData(zeroByte, &size, resource::packageSign(), resource::packageKey());
    // An empty entry gives a real buffer with size 0, and a failure gives null. A native caller
    // can tell the two apart only by the pointer.
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(bytes[0], 0);
    free(bytes);

    bytes = UtilEx::readZipXXData(text, &size, resource::packageSign(), resource::packageKey());
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(size, 3);
    // Reads one byte more than size reports: the text takes three bytes, with a zero in the
    // middle, and the fourth is the terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), std::string("a\0b\0", 4));
    free(bytes);
    EXPECT_EQ(UtilEx::readZipXXText(text), std::string("a\0b", 3)) << "every byte, zeros included";

    // Without a sign or a key the deciphering reader reads nothing at all.
    size = -1;
    EXPECT_EQ(UtilEx::readZipXXData(text, &size, nullptr, resource::packageKey()), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(UtilEx::readZipXXData(text, &size, resource::packageSign(), nullptr), nullptr);
    // The plain reader of an enciphered package: nothing, size 0.
    size = -1;
    EXPECT_EQ(UtilEx::readZipData(text, &size), nullptr);
    EXPECT_EQ(size, 0);
}

// Runs through three states of the settings: a pair of its own, a key of the wrong length and no
// file at all. The package keys are reloaded after each change, so that the readers work with the
// new values.
TEST_F(Readers, KeyAndSignComeFromTheSettings) {
    const std::string own = at("settings.json");
    writeRaw(own, R"({"package_key": "0123456789ABCDEF", "package_sign": "my-own-sign-0001"})");
    const std::string pkg = toolPackage("own.pkg", {{"t.txt", "own keys"}}, {"--settings", own});
    EXPECT_EQ(readRaw(pkg).substr(0, 16), "my-own-sign-0001");
    // Made without the settings file, so the tool's defaults apply. It must fail under the test's
    // own pair and open once the built-in one is back.
    const std::string builtIn = toolPackage("default.pkg", {{"t.txt", "built-in keys"}});

    // The destructor also runs when an ASSERT leaves the test early, so later tests in this
    // process do not inherit these keys. It keeps the path of a file that is never written, which
    // stands for having no settings.
    struct Restore {
        std::string none;
        ~Restore() {
            Settings::loadForTesting(none);
            resource::reloadPackageKeysForTesting();
        }
    } restore{at("no-settings.json")};

    Settings::loadForTesting(own);
    resource::reloadPackageKeysForTesting();
    EXPECT_EQ(UtilEx::readZipXXText(pkg), "own keys");
    EXPECT_EQ(UtilEx::readZipXXText(builtIn), "") << "its sign is not this client's, so it reads as a plain zip";

    // A value of the wrong length is not used, and not shown.
    const std::string wrong = at("wrong.json");
    // The key has 9 bytes and the sign a proper 16, so a single complaint is expected, about the
    // key.
    writeRaw(wrong, R"({"package_key": "short-key", "package_sign": "my-own-sign-0001"})");
    Settings::loadForTesting(wrong);
    auto lines = linesDuring([] { resource::reloadPackageKeysForTesting(); });
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_NE(lines[0].find("\"package_key\" must be 16 bytes long, using the default"), std::string::npos);
    // The line names the setting but must not repeat its value.
    EXPECT_EQ(lines[0].find("short-key"), std::string::npos);
    // The explicit length compares 16 bytes without relying on a zero after them.
    EXPECT_EQ(std::string(resource::packageKey(), 16), "kqdwzrftmbhnclsp");

    // wrong.json still gives a sign of its own, so the settings have to go before the built-in
    // package can open again.
    Settings::loadForTesting(at("no-settings.json"));
    resource::reloadPackageKeysForTesting();
    EXPECT_EQ(UtilEx::readZipXXText(builtIn), "built-in keys");
    // Nothing ever logged a key or a sign.
    const std::string log = joined(logLines());
    for (const char* secret : {"0123456789ABCDEF", "my-own-sign-0001", "kqdwzrftmbhnclsp", "dorv.package.v1!"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(Readers, RelativeNamesGoThroughTheSearchPaths) {
    toolPackage("res/data/list.pkg", {{"list.txt", "found"}});
    // Nothing was put under "none", so the file is found only if the lookup goes on to the second
    // path.
    cocos2d::FileUtils::getInstance()->setSearchPaths({at("none"), at("res")});
    EXPECT_EQ(UtilEx::readZipXXText("data/list.pkg"), "found");
}

TEST_F(Readers, ZipFileExIndexesByNameAndFilter) {
    // The archive mixes deflated entries with a stored one, app/b, and holds app/a twice. The
    // index keeps one entry per name.
    std::string zip = makeZip(at("scratch"), {{"app/a", "A"}, {"app/b", "B", false}, {"lib/c", "C"}, {"app/a", "A2"}});
    writeRaw(at("x.zip"), zip);
    std::unique_ptr<ZipFileEx> all(ZipFileEx::create(at("x.zip"), ""));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->getFileNames(), (std::vector<std::string>{"app/a", "app/b", "lib/c"}));
    ssize_t size = -1;
    unsigned char* bytes = all->getFileData("app/a", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)), "A2") << "the later one wins";
    free(bytes);
    // An empty name is a failed lookup and does not fall back to the first entry.
    EXPECT_EQ(all->getFileData("", &size), nullptr);
    EXPECT_EQ(all->getFileData("nope", &size), nullptr);
    // The read of app/a left 2 here, so the 0 was written by a failed lookup.
    EXPECT_EQ(size, 0);

    std::unique_ptr<ZipFileEx> app(ZipFileEx::create(at("x.zip"), "app/"));
    ASSERT_TRUE(app);
    // Both app/ names pass the filter, and the doubled app/a counts once.
    EXPECT_EQ(app->getFileList().size(), 2u);
    // This filter begins with the whole name app/a, so a comparison cut to the length of the name
    // would match by mistake.
    std::unique_ptr<ZipFileEx> longer(ZipFileEx::create(at("x.zip"), "app/a/and more"));
    ASSERT_TRUE(longer);
    EXPECT_TRUE(longer->getFileList().empty()) << "a name shorter than the filter never matches";
    EXPECT_EQ(longer->getFirstFileData(&size), nullptr);
    EXPECT_EQ(size, 0);

    // A file that cannot be read gives no object, while a filter that matches nothing still gives
    // one with an empty list.
    EXPECT_EQ(ZipFileEx::create(at("missing.zip"), ""), nullptr);
}

// ---- damaged archives ----------------------------------------------------

class BadArchives : public PackageTest {};

TEST_F(BadArchives, EachGivesNothingAndOneLine) {
    const std::string text(5000, 'x');  // compresses to a few dozen bytes
    const std::string stored = makeZip(at("s"), {{"e.txt", "stored bytes", false}});
    const std::string deflated = makeZip(at("d"), {{"e.txt", text}});
    // The size of the whole archive, headers included. Half of it serves below as a compressed
    // size that still lies within the file.
    const uint32_t deflatedSize = static_cast<uint32_t>(deflated.size());

    auto withName = [&](size_t length) { return makeZip(at("n"), {{std::string(length, 'n'), "named"}}); };
    std::string zeroInName = makeZip(at("z"), {{"ab", "zero"}});
    {
        ZipLayout l = layoutOf(zeroInName);
        // The fixed part of a central directory header takes 46 bytes and the name follows it.
        // Only this copy of the name is changed; the one in the local header stays "ab".
        zeroInName[l.central + 46] = '\0';
    }

    struct Row {
        const char* what;
        std::string archive;
        const char* reason;
    };
    // Each row breaks one thing and names the check that has to answer. withSizes() takes the
    // compressed size, then the uncompressed one, then whether the local header changes too.
    // Deflate gives at most about 1032 bytes for one, far too few for the 60 MiB row. The text has
    // 5000 bytes: with 20000 declared the data runs out, and with 4000 the bytes that fit have
    // another checksum. A name cannot be longer than 65,535 bytes, as its length field has 16
    // bits.
    const Row rows[] = {
        {"truncated", deflated.substr(0, deflated.size() / 2), "is no zip archive"},
        {"truncated inside the end record", deflated.substr(0, deflated.size() - 3), "is no zip archive"},
        {"not a zip at all", "this is a text file, not an archive of any kind", "is no zip archive"},
        {"size huge", withSizes(deflated, 40, 0xFFFFFFF0u, false), "above the limit"},
        {"size huge, both headers", withSizes(deflated, 40, 0xFFFFFFF0u, true), "above the limit"},
        {"compressed size beyond the archive", withSizes(stored, 1u << 20, 1u << 20, true),
         "more than the archive holds"},
        {"stored size beyond its data", withSizes(stored, 12, 1u << 20, true), "other than its stored size"},
        {"deflated size beyond any ratio", withSizes(deflated, deflatedSize / 2, 60u << 20, true),
         "more than its compressed size can hold"},
        {"deflated size larger than the data", withUncompressed(deflated, 20000),
         "data shorter than declared"},
        {"deflated size smaller than the data", withUncompressed(deflated, 4000),
         "checksum mismatch"},
        {"name of 1,024 bytes", withName(1024), "entry name of 1024 bytes"},
        {"name of 4,000 bytes", withName(4000), "entry name of 4000 bytes"},
        {"name of 65,535 bytes", withName(65535), "entry name of 65535 bytes"},
        {"name with a zero byte", zeroInName, "zero byte"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        writeRaw(at("bad.zip"), row.archive);
        // The damage is done before enciphering, so the package deciphers well and the zip code
        // meets the same bytes in both forms.
        writeRaw(at("bad.pkg"), encipher(row.archive));
        for (const char* form : {"bad.zip", "bad.pkg"}) {
            SCOPED_TRACE(form);
            // A value no reader returns, so the "" below must come from the call.
            std::string text = "unset";
            auto lines = linesDuring([&] {
                text = std::string(form) == "bad.zip" ? UtilEx::readZipText(at(form)) : UtilEx::readZipXXText(at(form));
            });
            EXPECT_EQ(text, "");
            ASSERT_EQ(lines.size(), 1u) << joined(lines);
            EXPECT_NE(lines[0].find(row.reason), std::string::npos) << lines[0];
        }
    }
}

TEST_F(BadArchives, ADirectoryThatBreaksOffKeepsTheEntriesBeforeTheBreak) {
    std::string zip = makeZip(at("c"), {{"a.txt", "alpha"}});
    ZipLayout l = layoutOf(zip);
    // The end record holds the number of entries on this disk at offset 8 and the total at offset
    // 10, and both get the same false count.
    put16(zip, l.end + 8, 3);  // three entries claimed, one present
    put16(zip, l.end + 10, 3);
    writeRaw(at("count.zip"), zip);
    std::string text;
    auto lines = linesDuring([&] { text = UtilEx::readZipText(at("count.zip")); });
    EXPECT_EQ(text, "alpha");
    // The read succeeds and still leaves a line, because part of the directory was lost.
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_NE(lines[0].find("damaged after 1 entries"), std::string::npos) << lines[0];
}

TEST_F(BadArchives, EntryNamesCannotBreakALogLine) {
    // The huge size gets the entry refused, and the refusal is what puts its name into the log.
    std::string zip = withSizes(makeZip(at("z"), {{"evil\n2026-01-01 forged line", "x"}}), 1, 0xFFFFFFF0u, false);
    writeRaw(at("evil.zip"), zip);
    auto lines = linesDuring([&] { EXPECT_EQ(UtilEx::readZipText(at("evil.zip")), ""); });
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    // The line break in the name is written as '?', so the text after it stays on the same line.
    EXPECT_NE(lines[0].find("entry evil?2026-01-01 forged line of"), std::string::npos) << lines[0];
}

TEST_F(BadArchives, TheLongestAcceptedNameStillReads) {
    // One byte below the 1024 that the table above expects to be refused.
    std::string zip = makeZip(at("n"), {{std::string(1023, 'n'), "named"}});
    writeRaw(at("ok.zip"), zip);
    EXPECT_EQ(UtilEx::readZipText(at("ok.zip")), "named");
}

TEST_F(BadArchives, EveryTruncationGivesNothingAndOneLine) {
    // One entry is deflated and one stored, so the cuts fall into both kinds of data as well as
    // the headers.
    const std::string zip = makeZip(at("t"), {{"a.txt", "alpha alpha alpha"}, {"b.txt", "beta", false}});
    const std::string package = encipher(zip);
    for (size_t cut = 0; cut < package.size(); ++cut) {
        SCOPED_TRACE(cut);
        // The package is longer than the archive inside it. From cut == zip.size() on, the plain
        // file would be whole and readable, so only the package is tested.
        if (cut < zip.size()) writeRaw(at("cut.zip"), zip.substr(0, cut));
        writeRaw(at("cut.pkg"), package.substr(0, cut));
        std::string a = "unset", b = "unset";
        auto lines = linesDuring([&] {
            if (cut < zip.size()) a = UtilEx::readZipText(at("cut.zip"));
            b = UtilEx::readZipXXText(at("cut.pkg"));
        });
        EXPECT_EQ(b, "");
        if (cut < zip.size()) {
            EXPECT_EQ(a, "");
        }
        // Each failed read leaves one line: two while both files are cut, one when only the
        // package is.
        EXPECT_EQ(lines.size(), cut < zip.size() ? 2u : 1u) << joined(lines);
    }
}

// ---- encode / decode ---------------------------------------------------------

TEST(Scramble, RoundTripsAndHex) {
    std::string binary;
    // Starts at 1 because decode() stops at a zero byte, and a text with one would not come back
    // whole.
    for (int i = 1; i < 256; ++i) binary += static_cast<char>(i);
    for (const std::string& text : {std::string("a"), std::string("hello, world"), std::string("\xff\x80 odd"),
                                    binary, std::string(700, 'q')}) {
        SCOPED_TRACE(text.size());
        std::string hex = UtilEx::encode(text);
        ASSERT_EQ(hex.size(), 2 * text.size());
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
        // 61 is 'a' written as plain hex, and "a" is the first text of the list.
        EXPECT_NE(hex.substr(0, 2), "61") << "the bytes are scrambled, not just written as hex";
        EXPECT_EQ(UtilEx::decode(hex), text);
        std::string upper = hex;
        // toupper() takes only values of unsigned char or EOF, hence the cast before the call.
        for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(UtilEx::decode(upper), text) << "upper-case digits decode alike";
    }
    // The scramble depends on the position: equal bytes encode differently.
    std::string hex = UtilEx::encode("aa");
    EXPECT_NE(hex.substr(0, 2), hex.substr(2, 2));
}

TEST(Scramble, EdgeCases) {
    EXPECT_EQ(UtilEx::encode(""), "");
    EXPECT_EQ(UtilEx::decode(""), "");
    EXPECT_EQ(UtilEx::decode("abc"), "abc") << "odd lengths come back unchanged";
    EXPECT_EQ(UtilEx::decode("x"), "x");
    // A zero byte inside the text is scrambled like any other, and decode
    // stops at it.
    std::string withZero("ab\0cd", 5);
    // Five bytes give ten digits, so encode() went past the zero.
    EXPECT_EQ(UtilEx::encode(withZero).size(), 10u);
    EXPECT_EQ(UtilEx::decode(UtilEx::encode(withZero)), "ab");
    // Characters that are no digits count as 0: "zz" is the byte 0, and so
    // is "00"; both decode to the same byte.
    EXPECT_EQ(UtilEx::decode("zz"), UtilEx::decode("00"));
    // Two characters make one byte whether they are digits or not.
    EXPECT_EQ(UtilEx::decode("zz").size(), 1u);
    // The same at the second position, where the scramble differs: 'g' and '?' each count as 0,
    // just as the two zeros do.
    EXPECT_EQ(UtilEx::decode(UtilEx::encode("A") + "g?"), UtilEx::decode(UtilEx::encode("A") + "00"));
}
