/*
 * Runs the message codec through rows of small steps and compares the bytes it builds, the values
 * it reads back and the exact log lines. A row is a list of Op values made by the short builder
 * functions; run carries them out in order on the shared codec while LogCapture sends the log to a
 * file for that row. The codec is destroyed before the log is compared, which writes any repeat
 * count still held and gives the next row a fresh codec. Two tests at the end cover the life of
 * the singleton and a real send to a local peer.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/ccLog.h"
#include "net/GameNetManager.h"
#include "net/MsgHandler.h"
#include "net/NetTestUtil.h"

namespace {

// --- one step of a case ------------------------------------------------------

enum class F { Char, UChar, Short, UShort, Int, UInt, LL, Float, Double };

// One flat record serves all step kinds, so the meaning of i, text and width depends on kind, and
// members a kind does not use keep their defaults. Build steps with the functions below, which put
// the expected result in the right member.
struct Op {
    enum Kind {
        Begin,        // WriteBegin
        Type,         // SetSendMsgType(i)
        Write,        // a number writer: integer value i, or real value d
        Fill,         // i times a zero number field of its kind (WriteLL: 8 bytes each)
        WriteStr,     // WriteStr(text) returns i
        WriteStrN,    // WriteStrN(text, width) returns i
        SendRefused,  // Send(1) is refused before GameNetManager comes into being
        Load,         // SetRecvMsg(hex body) returns i
        LoadLength,   // SetRecvMsg(a long buffer, width) returns i; width 65,535 ends in 0x5A
        LoadNull,     // SetRecvMsg(null, width) returns i
        LoadSent,     // SetRecvMsg(the body built so far)
        Read,         // a number reader yields i, or d
        ReadStr,      // ReadStr yields text
        ReadStrN,     // ReadStrN(width) yields text
        Skip,         // i times ReadStrN(0): a counted field of no bytes
        RecvType,     // GetRecvMsgType() == i
        SendType,     // GetSendMsgType() == i
        ReadOk,       // ReadResult() == i
    } kind = Begin;
    F field = F::Char;
    // Wide enough for both 0xDEADBEEF as an unsigned int and LLONG_MIN. For steps that return a
    // bool it holds 0 or 1.
    long long i = 0;
    double d = 0;
    std::string text;
    // Makes the string writers pass a null pointer, which an empty std::string cannot stand for.
    bool nullText = false;
    // The field width for the fixed-width string steps, and the body length for LoadLength and
    // LoadNull. It is signed so that rows can pass negative values.
    int width = 0;
};

Op make(Op::Kind kind, F field = F::Char, long long i = 0, double d = 0, const std::string& text = {},
        bool nullText = false, int width = 0) {
    Op op;
    op.kind = kind;
    op.field = field;
    op.i = i;
    op.d = d;
    op.text = text;
    op.nullText = nullText;
    op.width = width;
    return op;
}

Op begin() { return make(Op::Begin); }
Op type(unsigned short t) { return make(Op::Type, F::Char, t); }
Op w(F f, long long v) { return make(Op::Write, f, v); }
Op wf(float v) { return make(Op::Write, F::Float, 0, v); }
Op wd(double v) { return make(Op::Write, F::Double, 0, v); }
// Writes zeros without checking results. With the default kind each field takes 8 bytes, which
// reaches the size limit in few steps.
Op fill(int count, F f = F::LL) { return make(Op::Fill, f, count); }
// ret is the number of characters, not of bytes added: "hi" returns 2 but takes 5 bytes, namely
// two for the length, two characters and a zero. An empty string and a refused one both return 0.
Op ws(const std::string& s, int ret) { return make(Op::WriteStr, F::Char, ret, 0, s); }
Op wsNull() { return make(Op::WriteStr, F::Char, 0, 0, "", true); }
// The text may fill the width with no closing zero: "abcd" fits a width of 4, while "abcdef" in 5
// is refused and not cut.
Op wsn(const std::string& s, int width, bool ret) { return make(Op::WriteStrN, F::Char, ret, 0, s, false, width); }
Op wsnNull(int width) { return make(Op::WriteStrN, F::Char, false, 0, "", true, width); }
Op sendRefused() { return make(Op::SendRefused); }
Op load(const std::string& hex, bool ret = true) { return make(Op::Load, F::Char, ret, 0, hex); }
Op loadLength(int length, bool ret) { return make(Op::LoadLength, F::Char, ret, 0, "", false, length); }
Op loadNull(int length) { return make(Op::LoadNull, F::Char, false, 0, "", true, length); }
Op loadSent() { return make(Op::LoadSent); }
Op r(F f, long long v) { return make(Op::Read, f, v); }
Op rf(float v) { return make(Op::Read, F::Float, 0, v); }
Op rd(double v) { return make(Op::Read, F::Double, 0, v); }
Op rs(const std::string& s) { return make(Op::ReadStr, F::Char, 0, 0, s); }
// The expected text ends at the first zero byte, but the reader moves on by the full width. Rows
// use this to jump over a zero fill: a width of kFilled - 2 reads as "" and lands just behind it.
Op rsn(int width, const std::string& s) { return make(Op::ReadStrN, F::Char, 0, 0, s, false, width); }
// Zero-width reads raise the field number without moving the position. 70,000 of them take the
// number past 65,535 while the body can still be read to its end.
Op skip(int count) { return make(Op::Skip, F::Char, count); }
Op recvType(unsigned short t) { return make(Op::RecvType, F::Char, t); }
Op sendType(unsigned short t) { return make(Op::SendType, F::Char, t); }
Op readOk(bool ok) { return make(Op::ReadOk, F::Char, ok); }

// Spaces only group the digits, so "3412 FE" gives the bytes 34, 12 and FE. A single digit left
// over at the end is dropped, so write two digits for each byte.
std::string bytesOf(const std::string& hex) {
    std::string out;
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    for (size_t k = 0; k + 1 < digits.size(); k += 2)
        out += static_cast<char>(std::stoi(digits.substr(k, 2), nullptr, 16));
    return out;
}

std::string hexOf(const char* data, size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t k = 0; k < n; ++k) {
        // Without the cast a byte such as FE could be a negative char, and the shifted value would
        // index before the digit table.
        const unsigned char b = static_cast<unsigned char>(data[k]);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

const char* kReadNum = "cocos2d:ERROR: MsgHandler::READNUM ";
// lo and hi are the first two bytes of the received body in decimal, so a body starting 3412 gives
// [52  18]. Readers count the type as field 1, so the first value after it is field 2. ReadStr
// takes two numbers, one for its length and one for its text: after the type and an empty string
// the next field is 4.
std::string readNum(const char* typeName, int lo, int hi, int field) {
    return std::string(kReadNum) + typeName + " length error:[" + std::to_string(lo) + "  " + std::to_string(hi) +
           "] error_field[" + std::to_string(field) + "]";
}
// lo is the low byte of the type, 2 for 0x0102. Unlike the readers, the writers do not count the
// type: after 8,191 filled fields the next is 8,192. A refused field does not use up its number,
// which is why a row of refused writers names 8194 each time.
std::string writeNum(const char* typeName, int lo, int field) {
    return std::string("LL_ERROR: MsgHandler::WRITENUM ") + typeName + " length error:msg_type[" + std::to_string(lo) +
           "] error_field[" + std::to_string(field) + "]";
}
// The line that stands for `times` repeats of `line` held back.
std::string repeated(int times, const std::string& line) {
    // Counts the repeats held back and not the first line. Three equal failures in a row give the
    // line itself and then "repeated 2 times".
    return "last message repeated " + std::to_string(times) + (times == 1 ? " time: " : " times: ") + line;
}
// Used for a negative width, for one that passes the end, and for a ReadStr whose length was read
// but whose text does not fit. The refused read leaves position and field number alone, so four
// bad widths in a row give one line and a count of 3.
std::string readStrN(int lo, int hi, int field) {
    return "LL_ERROR: MsgHandler::ReadStrN length error:[" + std::to_string(lo) + "  " + std::to_string(hi) +
           "] error_field[" + std::to_string(field) + "]";
}
// Unlike the numeric writers' line, this one ends in a space and a 0, which must match exactly.
std::string writeStr(int lo, int field) {
    return "LL_ERROR: MsgHandler::WriteStr length error:[" + std::to_string(lo) + "] error_field[" +
           std::to_string(field) + "] 0";
}
std::string writeStrN(int lo, int hi, int field) {
    return "LL_ERROR: MsgHandler::WriteStrN length error:[" + std::to_string(lo) + "  " + std::to_string(hi) +
           "] error_field[" + std::to_string(field) + "] 0";
}
// field is the number the lost field would have had, not that of the last field written. In the
// null text row an int is field 1, the null text is lost as 2, and the int after it is stored as
// 2; Send still names 2.
std::string sendLostField(int lo, int field) {
    return "LL_ERROR: MsgHandler::Send message lost a field:msg_type[" + std::to_string(lo) + "] error_field[" +
           std::to_string(field) + "]";
}

// --- the cases -----------------------------------------------------------------

struct Case {
    // Also becomes the test's name and part of its log file's name, so it must be unique and made
    // of characters that gtest accepts.
    const char* name;
    std::vector<Op> ops;
    // May be just the beginning of a long body. An empty string is not the same as nullptr: with
    // it the length is still compared, which is how a row shows that WriteBegin left nothing
    // behind.
    const char* bytes;          // hex of the start of the built body, nullptr: not looked at
    int length;                 // the built body's length, with `bytes`
    // The complete log of the row in order, with the repeat count written when the codec goes. An
    // empty list means the row must log nothing.
    std::vector<std::string> log;
    // Leave it empty for rows that load nothing. One failed read makes the result false, and later
    // good reads do not mend it; loading a new body that holds its type does.
    std::optional<bool> ok;     // ReadResult() at the end
};

// gtest finds this by the argument's type and prints a row by its name instead of dumping its raw
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// 2 type bytes plus 8,191 eight-byte fields: 5 bytes short of a full body.
constexpr int kFillFields = 8191;
// The 5 free bytes decide the limit rows. WriteStr needs 2 for the length, the characters and a
// zero: "ab" takes 5 and is refused because it would end on the last byte, while "a" takes 4 and
// goes in, giving 65,534. Numbers and WriteStrN may use the last byte. An 8-byte number is
// refused, yet a 4-byte one after it still fits.
constexpr int kFilled = 2 + 8 * kFillFields;  // 65,530
// The limit rows write their expected lengths from this gap, so a change to kMaxBody or to the
// fill has to stop the build here.
static_assert(kFilled == MsgHandler::kMaxBody - 5, "the fill leaves room for an int and a byte");

// 300 is 0x012C, so both length bytes are non-zero and their order shows in the body as 2C 01.
const std::string kLong(300, 'x');

// Each row runs its steps on a fresh codec, then checks the built body's bytes
// and length, ReadResult, and the exact log lines in order (none where the
// list is empty).
const std::vector<Case> kCases = {
    {"EveryNumberKindHasItsExactBytesAndReadsBack",
     {begin(), type(0x1234), w(F::Char, -2), w(F::UChar, 0xFE), w(F::Short, -2), w(F::UShort, 0xBEEF), w(F::Int, -2),
      w(F::UInt, 0xDEADBEEF), w(F::LL, -2), wf(1.5f), wd(-0.25), sendType(0x1234), loadSent(), recvType(0x1234),
      r(F::Char, -2), r(F::UChar, 0xFE), r(F::Short, -2), r(F::UShort, 0xBEEF), r(F::Int, -2), r(F::UInt, 0xDEADBEEF),
      r(F::LL, -2), rf(1.5f), rd(-0.25)},
     "3412 FE FE FEFF EFBE FEFFFFFF EFBEADDE FEFFFFFFFFFFFFFF 0000C03F 000000000000D0BF", 36, {}, true},
    {"ExtremeValuesKeepTheirBits",
     {begin(), type(0xFFFF), w(F::LL, LLONG_MIN), w(F::LL, LLONG_MAX), w(F::Int, INT_MIN), w(F::UShort, 0xFFFF),
      w(F::Char, 127), wf(0.1f), wd(1.0), loadSent(), recvType(0xFFFF), r(F::LL, LLONG_MIN), r(F::LL, LLONG_MAX),
      r(F::Int, INT_MIN), r(F::UShort, 0xFFFF), r(F::Char, 127), rf(0.1f), rd(1.0)},
     "FFFF 0000000000000080 FFFFFFFFFFFFFF7F 00000080 FFFF 7F CDCCCC3D 000000000000F03F", 37, {}, true},
    {"StringsAndFixedWidthFieldsReadBack",
     {begin(), type(7), ws("hi", 2), ws(kLong, 300), wsn("ab", 4, true), wsn("abcd", 4, true), loadSent(), rs("hi"),
      rs(kLong), rsn(4, "ab"), rsn(4, "abcd")},
     "0700 0200 6869 00 2C01 7878", 2 + 5 + 303 + 4 + 4, {}, true},
    {"AnEmptyStringIsThreeZeroBytes",
     {begin(), type(9), ws("", 0), loadSent(), rs(""), r(F::UChar, 0)},
     "0900 000000", 5, {readNum("unsigned char", 9, 0, 4)}, false},
    {"SetSendMsgTypeAfterFieldsReplacesBytes0And1AndKeepsTheLength",
     {begin(), type(1), w(F::Int, 5), type(0x0A0B), sendType(0x0A0B)}, "0B0A 05000000", 6, {}, std::nullopt},
    {"ATypeSetAfterAStrayByteStillPutsBothTypeBytesInTheBody",
     {begin(), w(F::UChar, 9), type(0x0302)}, "0203", 2, {}, std::nullopt},
    {"WriteBeginEmptiesTheBodyAndKeepsTheSendType",
     {begin(), type(0x0505), w(F::Int, 1), begin(), sendType(0x0505)}, "", 0, {}, std::nullopt},
    {"WriteStrNZeroFillsItsFieldAfterAnEarlierLongerMessage",
     {begin(), type(1), ws("hunter2-password", 16), begin(), type(1), wsn("ab", 12, true), loadSent(),
      rsn(12, "ab")},
     "0100 6162 00000000000000000000", 14, {}, true},

    // The 65,535-byte limit.
    {"NumberWritersBuildExactly65535BytesAndDropTheNextField",
     {begin(), type(0x0102), fill(kFillFields), w(F::Int, 0x11223344), w(F::UChar, 0x55), w(F::UChar, 0x66),
      sendRefused(), loadSent(), recvType(0x0102), rsn(kFilled - 2, ""), r(F::Int, 0x11223344), r(F::UChar, 0x55),
      r(F::UChar, 0)},
     "0201 0000000000000000", MsgHandler::kMaxBody,
     {writeNum("unsigned char", 2, kFillFields + 3), sendLostField(2, kFillFields + 3),
      readNum("unsigned char", 2, 1, 5)},
     false},
    {"EveryWriterAtTheLimitNamesItsType",
     {begin(), type(0x0102), fill(kFillFields), w(F::Int, 0), w(F::UChar, 0), w(F::Char, 1), w(F::UChar, 1),
      w(F::Short, 1), w(F::UShort, 1), w(F::Int, 1), w(F::UInt, 1), w(F::LL, 1), wf(1), wd(1), ws("", 0),
      wsn("a", 1, false)},
     "0201", MsgHandler::kMaxBody,
     {writeNum("signed char", 2, 8194), writeNum("unsigned char", 2, 8194), writeNum("short", 2, 8194),
      writeNum("unsigned short", 2, 8194), writeNum("int", 2, 8194), writeNum("unsigned int", 2, 8194),
      writeNum("__int64", 2, 8194), writeNum("float", 2, 8194), writeNum("double", 2, 8194), writeStr(2, 8194),
      writeStrN(2, 1, 8194)},
     std::nullopt},
    {"WriteStrRefusesAStringThatWouldEndOnTheLastByte",
     {begin(), type(0x0102), fill(kFillFields), ws("ab", 0), ws("a", 1), sendRefused(), loadSent(),
      rsn(kFilled - 2, ""), rs("a")},
     "0201", kFilled + 4, {writeStr(2, kFillFields + 1), sendLostField(2, kFillFields + 1)}, true},
    {"WriteStrNFillsTheBodyToItsLastByte",
     {begin(), type(0x0102), fill(kFillFields), wsn("abcdef", 5, false), wsn("abc", 5, true), wsn("", 1, false),
      wsnNull(3), wsn("a", 0, false), loadSent(), rsn(kFilled - 2, ""), rsn(5, "abc")},
     "0201", MsgHandler::kMaxBody, {writeStrN(2, 1, kFillFields + 1), writeStrN(2, 1, kFillFields + 2)}, true},
    {"ADroppedFieldKeepsSendRefusedThroughLaterFieldsAndTypes",
     {begin(), type(0x0102), fill(kFillFields), w(F::LL, 7), w(F::Int, 9), sendRefused(), type(0x0102),
      sendRefused()},
     "0201", kFilled + 4,
     {writeNum("__int64", 2, kFillFields + 1), sendLostField(2, kFillFields + 1),
      repeated(1, sendLostField(2, kFillFields + 1))},
     std::nullopt},
    // The position and the field count share one cursor: neither may reach
    // into the other at a full body or past 65,535 fields.
    {"OneByteFieldsFillTheBodyAndTheNextFieldNamesItsNumber",
     {begin(), type(0x0102), fill(MsgHandler::kMaxBody - 2, F::UChar), w(F::UChar, 1), ws("", 0), loadSent(),
      recvType(0x0102), skip(70000), rsn(MsgHandler::kMaxBody - 3, ""), r(F::UChar, 0), r(F::UChar, 0)},
     "0201 0000", MsgHandler::kMaxBody,
     {writeNum("unsigned char", 2, MsgHandler::kMaxBody - 1), writeStr(2, MsgHandler::kMaxBody - 1),
      readNum("unsigned char", 2, 1, 70000 + 4)},
     false},
    {"ANullTextLosesItsFieldWithoutALogLineOfItsOwn",
     {begin(), type(3), w(F::Int, 1), wsNull(), w(F::Int, 2), sendRefused(), begin(), type(3), wsnNull(4),
      sendRefused()},
     nullptr, 0, {sendLostField(3, 2), sendLostField(3, 1)}, std::nullopt},

    // Reading.
    {"ReadStrNReturnsTextUpToAZeroAndMovesByItsWidth",
     {load("3412 61620063 07"), rsn(4, "ab"), r(F::UChar, 7), r(F::UChar, 0)}, nullptr, 0,
     {readNum("unsigned char", 0x34, 0x12, 4)}, false},
    {"EveryReaderPastTheEndLogsTheTypeBytesAndTheNextField",
     {load("0102"), recvType(0x0201), readOk(true), r(F::Char, 0), r(F::UChar, 0), r(F::Short, 0), r(F::UShort, 0),
      r(F::Int, 0), r(F::UInt, 0), r(F::LL, 0), rf(0), rd(0), rsn(1, ""), rs("")},
     nullptr, 0,
     {readNum("signed char", 1, 2, 2), readNum("unsigned char", 1, 2, 2), readNum("short", 1, 2, 2),
      readNum("unsigned short", 1, 2, 2), readNum("int", 1, 2, 2), readNum("unsigned int", 1, 2, 2),
      readNum("long long", 1, 2, 2), readNum("float", 1, 2, 2), readNum("double", 1, 2, 2), readStrN(1, 2, 2),
      readNum("unsigned short", 1, 2, 2)},
     false},
    {"AReadThatDoesNotFitStaysPutSoASmallerOneStillSucceeds",
     {load("0100 AABBCC"), r(F::Int, 0), r(F::Short, -17494), r(F::UChar, 0xCC)}, nullptr, 0,
     {readNum("int", 1, 0, 2)}, false},
    {"ABodyOfExactly2BytesGivesItsTypeAndNothingMore",
     {load("0201"), recvType(0x0102), readOk(true), r(F::Int, 0), readOk(false), load("0201"), recvType(0x0102)},
     nullptr, 0, {readNum("int", 2, 1, 2)}, true},
    {"ABodyShorterThanItsTypeGivesType0",
     {load("0900"), recvType(9), load("07"), recvType(0)}, nullptr, 0, {readNum("unsigned short", 0, 0, 1)}, false},
    // An empty body is a frame like any other: no line for its missing type.
    {"AnEmptyBodyGivesType0WithoutALogLine",
     {load(""), recvType(0), readOk(false), r(F::UChar, 0)}, nullptr, 0, {readNum("unsigned char", 0, 0, 1)},
     false},
    {"AOneByteBodyLogsItsMissingType",
     {load("07"), recvType(0)}, nullptr, 0, {readNum("unsigned short", 0, 0, 1)}, false},
    {"RepeatsOfALineAreCountedUntilADifferentLineComes",
     {load("0100"), r(F::Int, 0), r(F::Int, 0), r(F::Int, 0), r(F::UShort, 0), r(F::Int, 0)}, nullptr, 0,
     {readNum("int", 1, 0, 2), repeated(2, readNum("int", 1, 0, 2)), readNum("unsigned short", 1, 0, 2),
      readNum("int", 1, 0, 2)},
     false},
    {"SetRecvMsgRefusesBadLengthsAndNullAndChangesNothing",
     {load("0900 0700 08"), r(F::UChar, 7), loadLength(-1, false), loadLength(INT_MIN, false),
      loadLength(MsgHandler::kMaxBody + 1, false), loadNull(4), recvType(9), r(F::UChar, 0), r(F::UChar, 8)},
     nullptr, 0,
     {"LL_ERROR: MsgHandler::SetRecvMsg length error:length[-1]",
      "LL_ERROR: MsgHandler::SetRecvMsg length error:length[-2147483648]",
      "LL_ERROR: MsgHandler::SetRecvMsg length error:length[65536]",
      "LL_ERROR: MsgHandler::SetRecvMsg body == null length[4]"},
     true},
    {"A65535ByteBodyReadsToItsLastByte",
     {loadLength(MsgHandler::kMaxBody, true), recvType(0), rsn(MsgHandler::kMaxBody - 3, ""), r(F::UChar, 0x5A),
      r(F::UChar, 0)},
     nullptr, 0, {readNum("unsigned char", 0, 0, 4)}, false},
    {"ReadStrNRefusesANegativeOrOversizedWidthAndReadsOn",
     {load("0100 41"), rsn(-1, ""), rsn(2, ""), rsn(INT_MAX, ""), rsn(INT_MIN, ""), rsn(1, "A"), rsn(0, "")},
     nullptr, 0, {readStrN(1, 0, 2), repeated(3, readStrN(1, 0, 2))}, false},
    {"ReadStrWhoseLengthPassesTheEndKeepsTheLengthRead",
     {load("0100 0500 4142"), rs(""), r(F::UChar, 0x41)}, nullptr, 0, {readStrN(1, 0, 3)}, false},
    {"ReadStrWithHalfALengthReadsNothingMore",
     {load("0100 05"), rs(""), r(F::UChar, 5)}, nullptr, 0, {readNum("unsigned short", 1, 0, 2)}, false},
    {"ReadStrEndsAtTheFirstZeroByte",
     {load("0100 0300 410042 00 07"), rs("A"), r(F::UChar, 7)}, nullptr, 0, {}, true},
};

// --- running a case ----------------------------------------------------------

// Sends the log to a file of the case's own and reads its messages back.
class LogCapture {
public:
    // The process id keeps test programs running at the same time out of each other's files, and
    // the name does the same for tests within one program. A file left over under that path is
    // removed first, so its old lines cannot be read as this test's.
    explicit LogCapture(const std::string& name)
        : _path(::testing::TempDir() + "msghandler_" + std::to_string(getpid()) + "_" + name + ".log") {
        unlink(_path.c_str());
        cocos2d::logdetail::setLogFilePathForTesting(_path.c_str());
    }
    ~LogCapture() {
        // Points the log back to its usual file before deleting, so lines logged later do not go
        // to the deleted path.
        cocos2d::logdetail::setLogFilePathForTesting("./dorv.log");
        unlink(_path.c_str());
    }
    // Each line is "date time<TAB>ms<TAB>message".
    std::vector<std::string> messages() const {
        // If nothing was logged the file may not exist. The stream then fails to open and the list
        // stays empty, which is what rows without expected lines compare against.
        std::ifstream in(_path, std::ios::binary);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            const size_t first = line.find('\t');
            // Passes npos on when there is no first tab, because npos + 1 is 0 and the search
            // would start over from the beginning.
            const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
            // The marker makes a line without its time stamp differ from any expected message, so
            // it fails the comparison.
            out.push_back(second == std::string::npos ? "<unstamped> " + line : line.substr(second + 1));
        }
        return out;
    }

private:
    std::string _path;
};

// A body longer than any allowed one; the byte at 65,534 marks a full body's last byte.
const std::vector<char>& longBody() {
    // Built once and shared. It holds 65,536 bytes, so even the refused length kMaxBody + 1
    // describes memory that exists.
    static const std::vector<char> body = [] {
        std::vector<char> b(MsgHandler::kMaxBody + 1, 0);
        b[MsgHandler::kMaxBody - 1] = 0x5A;
        return b;
    }();
    return body;
}

void writeNumber(MsgHandler& m, const Op& op) {
    switch (op.field) {
        // The casts cut the long long down to the field's own width: -2 becomes the byte FE here
        // and FE FF as a short.
        case F::Char: m.WriteChar(static_cast<char>(op.i)); break;
        case F::UChar: m.WriteUChar(static_cast<unsigned char>(op.i)); break;
        case F::Short: m.WriteShort(static_cast<short>(op.i)); break;
        case F::UShort: m.WriteUShort(static_cast<unsigned short>(op.i)); break;
        case F::Int: m.WriteInt(static_cast<int>(op.i)); break;
        case F::UInt: m.WriteUInt(static_cast<unsigned int>(op.i)); break;
        case F::LL: m.WriteLL(op.i); break;
        case F::Float: m.WriteFloat(static_cast<float>(op.d)); break;
        case F::Double: m.WriteDouble(op.d); break;
    }
}

void readNumber(MsgHandler& m, const Op& op) {
    switch (op.field) {
        // Plain char is unsigned on some platforms, where the byte FE would come back as 254 and
        // not as -2.
        case F::Char: EXPECT_EQ(static_cast<signed char>(m.ReadChar()), op.i); break;
        case F::UChar: EXPECT_EQ(m.ReadUChar(), op.i); break;
        case F::Short: EXPECT_EQ(m.ReadShort(), op.i); break;
        case F::UShort: EXPECT_EQ(m.ReadUShort(), op.i); break;
        case F::Int: EXPECT_EQ(m.ReadInt(), op.i); break;
        // The result is widened to long long for the comparison, so 0xDEADBEEF stays positive and
        // a wrong sign would show.
        case F::UInt: EXPECT_EQ(m.ReadUInt(), op.i); break;
        case F::LL: EXPECT_EQ(m.ReadLL(), op.i); break;
        // Exact equality is intended: the bits are only stored and loaded, with no arithmetic to
        // round them. A failed read is expected to give 0, so those rows pass 0.
        case F::Float: EXPECT_EQ(m.ReadFloat(), static_cast<float>(op.d)); break;
        case F::Double: EXPECT_EQ(m.ReadDouble(), op.d); break;
    }
}

// Carries out one step and checks its result with EXPECT, so a failing step does not stop the
// steps after it. Later steps still rely on the position and field number that earlier ones left
// in the codec.
void run(MsgHandler& m, const Op& op) {
    switch (op.kind) {
        case Op::Begin: m.WriteBegin(); break;
        case Op::Type: m.SetSendMsgType(static_cast<unsigned short>(op.i)); break;
        case Op::Write: writeNumber(m, op); break;
        case Op::Fill: {
            // make leaves both i and d at 0, so the same step serves integer and real fields.
            const Op zero = make(Op::Write, op.field);
            for (long long k = 0; k < op.i; ++k) writeNumber(m, zero);
            break;
        }
        case Op::WriteStr: EXPECT_EQ(m.WriteStr(op.nullText ? nullptr : op.text.c_str()), op.i); break;
        case Op::WriteStrN:
            EXPECT_EQ(m.WriteStrN(op.nullText ? nullptr : op.text.c_str(), op.width), op.i != 0);
            break;
        case Op::SendRefused:
            // Holds while no GameNetManager is alive in the process; the send test at the end
            // destroys the one it creates. The refusal lasts through later good writes and a new
            // type, until WriteBegin starts a body.
            EXPECT_FALSE(m.Send(1));
            // Refused before the network facade is asked, so it is never created.
            EXPECT_EQ(GameNetManager::getInstanceIfCreated(), nullptr);
            break;
        case Op::Load: {
            const std::string body = bytesOf(op.text);
            // The result is compared as a bool. A body of length 0 is accepted, whereas a null
            // pointer, a negative length and one above kMaxBody are refused and leave the earlier
            // body readable where it was.
            EXPECT_EQ(m.SetRecvMsg(body.data(), 0, static_cast<int>(body.size())), op.i != 0);
            break;
        }
        case Op::LoadLength: EXPECT_EQ(m.SetRecvMsg(longBody().data(), 0, op.width), op.i != 0); break;
        case Op::LoadNull: EXPECT_EQ(m.SetRecvMsg(nullptr, 0, op.width), op.i != 0); break;
        // Feeds the built body straight back into the same codec. Loading must leave that body as
        // it is, because the bytes are compared after the last step.
        case Op::LoadSent: EXPECT_TRUE(m.SetRecvMsg(m.GetSendBuffer(), 0, m.GetSendLength())); break;
        case Op::Read: readNumber(m, op); break;
        case Op::ReadStr: EXPECT_EQ(std::string(m.ReadStr()), op.text); break;
        case Op::ReadStrN: EXPECT_EQ(std::string(m.ReadStrN(op.width)), op.text) << "width " << op.width; break;
        case Op::Skip:
            for (long long k = 0; k < op.i; ++k) EXPECT_STREQ(m.ReadStrN(0), "");
            break;
        case Op::RecvType: EXPECT_EQ(m.GetRecvMsgType(), op.i); break;
        case Op::SendType: EXPECT_EQ(m.GetSendMsgType(), op.i); break;
        case Op::ReadOk: EXPECT_EQ(m.ReadResult(), op.i != 0); break;
    }
}

class MsgHandlerCase : public ::testing::TestWithParam<Case> {};

TEST_P(MsgHandlerCase, Runs) {
    const Case& c = GetParam();
    // Set up before the codec is first used, so that its lines go to this row's file.
    LogCapture capture(c.name);
    MsgHandler& m = *MsgHandler::getInstance();
    for (size_t k = 0; k < c.ops.size(); ++k) {
        // Adds the step's index to a failure message; without it a failure in run would not tell
        // which step of the row it belongs to.
        SCOPED_TRACE("step " + std::to_string(k));
        run(m, c.ops[k]);
    }
    if (c.bytes) {
        // Going to bytes and back to hex removes the grouping spaces, so both sides have the same
        // form.
        const std::string want = hexOf(bytesOf(c.bytes).data(), bytesOf(c.bytes).size());
        // Stops the test on a wrong length, because the next line reads as many bytes from the
        // send buffer as the row expects.
        ASSERT_EQ(m.GetSendLength(), c.length);
        EXPECT_EQ(hexOf(m.GetSendBuffer(), want.size() / 2), want);
    }
    if (c.ok) {
        EXPECT_EQ(m.ReadResult(), *c.ok);
    }
    // Going, the codec writes the count of repeats it still holds.
    MsgHandler::destroyInstance();
    // Compares the whole list, so an extra line fails a row just as a missing or misplaced one
    // does.
    EXPECT_EQ(capture.messages(), c.log);
}

INSTANTIATE_TEST_SUITE_P(Codec, MsgHandlerCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MsgHandlerSingleton, IsCreatedOnFirstUseAndGoneAfterDestroy) {
    // Clears a codec that an earlier test may have left behind, so the first check does not depend
    // on the order of the tests.
    MsgHandler::destroyInstance();
    EXPECT_EQ(MsgHandler::getInstanceIfCreated(), nullptr);
    MsgHandler* first = MsgHandler::getInstance();
    EXPECT_EQ(MsgHandler::getInstance(), first);
    EXPECT_EQ(MsgHandler::getInstanceIfCreated(), first);
    // A fresh codec has nothing loaded and nothing built.
    EXPECT_FALSE(first->ReadResult());
    EXPECT_EQ(first->GetRecvMsgType(), 0);
    EXPECT_EQ(first->GetSendLength(), 0);
    MsgHandler::destroyInstance();
    EXPECT_EQ(MsgHandler::getInstanceIfCreated(), nullptr);
    MsgHandler::destroyInstance();  // harmless when none exists
}

// The road out: a body that lost a field never reaches the wire, and after
// WriteBegin the next body goes out byte for byte, type bytes first.
TEST(MsgHandlerSend, RefusesALostFieldThenSendsTheNextBodyAfterWriteBegin) {
    LogCapture capture("send_road");
    nettest::PeerListener peer;
    GameNetManager* net = GameNetManager::getInstance();
    // The listener has to exist before this call, since the connection goes to the port it opened.
    const int id = net->connect("127.0.0.1", peer.port(), 2000);
    ASSERT_GE(id, 0);
    nettest::PeerConn conn = peer.accept();
    ASSERT_TRUE(conn.valid());

    MsgHandler& m = *MsgHandler::getInstance();
    m.WriteBegin();
    m.SetSendMsgType(0x0102);
    // 8,191 fields of 8 bytes and the type make 65,530 bytes, which leaves 5 free.
    for (int k = 0; k < kFillFields; ++k) m.WriteLL(0);
    m.WriteLL(7);  // 8 bytes no longer fit
    // These 4 bytes do fit, so the body ends at 65,534 bytes and looks whole. The codec has to
    // remember the lost field by itself for Send to return false.
    m.WriteInt(9);
    EXPECT_FALSE(m.Send(id));

    m.WriteBegin();
    m.SetSendMsgType(0x0A0B);
    // The expected frame in pieces: 0B0A is the type, FEFFFFFF the int -2, 0200 6869 00 the string
    // "hi" with its length and zero, and 6162 0000 the text "ab" padded to 4 bytes, 15 bytes
    // together.
    m.WriteInt(-2);
    m.WriteStr("hi");
    m.WriteStrN("ab", 4);
    EXPECT_TRUE(m.Send(id));

    // The stream keeps its order, so the first frame would be the refused body had it gone out.
    nettest::Bytes header, body;
    ASSERT_TRUE(conn.recvFrame(header, body));
    EXPECT_EQ(hexOf(reinterpret_cast<const char*>(body.data()), body.size()), "0B0AFEFFFFFF020068690061620000");

    const std::vector<std::string> log = capture.messages();
    // Counts this one line and does not compare the whole log, so other lines logged during the
    // test do not matter.
    EXPECT_EQ(std::count(log.begin(), log.end(), sendLostField(2, kFillFields + 1)), 1) << ::testing::PrintToString(log);

    // Leaves no network manager behind, which the sendRefused steps rely on if the tests are
    // repeated or run in another order.
    GameNetManager::destroyInstance();
    MsgHandler::destroyInstance();
}

}  // namespace
