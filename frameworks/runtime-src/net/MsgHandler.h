#pragma once
#include <cstdint>
#include <cstring>

#include "base/CCRef.h"
#include "lib/common/LogLimiter.h"

// The scripts' message codec: one body being built for sending and one
// received body being read, field by field. A body is the u16 message type
// followed by the fields back to back in native little-endian order, with no
// alignment and no tags; strings carry their own u16 length.
//
// Every error is one log line plus a neutral result (0, 0.0, "", false), and
// no error stops later calls. Main thread only.
class MsgHandler : public cocos2d::Ref {
public:
    // The largest body, type bytes included: the frame header's length is 16 bits.
    static constexpr int kMaxBody = 65535;

    static MsgHandler* getInstance();
    // The singleton when it exists, without creating it: for the network
    // callback and teardown, which must not bring a codec into being.
    static MsgHandler* getInstanceIfCreated();
    static void destroyInstance();

    // --- receiving -------------------------------------------------------
    // Loads a received body and reads its type from bytes 0-1; `type` is not
    // used (the body carries its own). Refuses a negative length, one above
    // kMaxBody, or a null body with bytes to copy: nothing changes, false.
    // An empty body loads quietly as type 0, with ReadResult false.
    bool SetRecvMsg(const char* body, unsigned short /*type*/, int length) {
        m_log.flushIfDue();
        if (__builtin_expect(length <= 0 || length > kMaxBody || !body, 0)) return setRecvUnusual(body, length);
        // memmove: a native caller may hand back bytes that already sit in the buffer.
        std::memmove(m_recvBuffer, body, static_cast<size_t>(length));
        m_recvLength = length;
        m_readCursor = 0;
        m_readOk = 1;
        // The new body's type is unknown until read: a body too short to
        // hold it reports type 0, in its log line too, never the previous one's.
        m_recvType = 0;
        m_recvType = ReadUShort();
        return true;
    }
    unsigned short GetRecvMsgType() const { return m_recvType; }
    // True while no read has failed since the body was loaded.
    bool ReadResult() const { return m_readOk != 0; }

    // A read past the end logs, clears ReadResult and returns 0 without moving.
    // The readers and writers are inline: a message is dozens of them, and
    // only their failures need code of any size, which stays out of line.
    char ReadChar() { return readNumber<char>(kSignedChar); }
    unsigned char ReadUChar() { return readNumber<unsigned char>(kUnsignedChar); }
    short ReadShort() { return readNumber<short>(kShort); }
    unsigned short ReadUShort() { return readNumber<unsigned short>(kUnsignedShort); }
    int ReadInt() { return readNumber<int>(kInt); }
    unsigned int ReadUInt() { return readNumber<unsigned int>(kUnsignedInt); }
    long long ReadLL() { return readNumber<long long>(kLongLong); }
    float ReadFloat() { return readNumber<float>(kFloat); }
    double ReadDouble() { return readNumber<double>(kDouble); }
    // u16 length n, n bytes, one 0 byte. The text ends at its first 0 byte and
    // stays valid until the next string read (one buffer serves all of them).
    const char* ReadStr() {
        const uint64_t before = m_readCursor;
        const int n = ReadUShort();
        // Without its length the string cannot be found: reading on would
        // swallow the bytes after it as a one-byte string and log a second time.
        if (m_readCursor == before) return "";
        return ReadStrN(n + 1);
    }
    // The next n bytes as text (up to their first 0 byte), or "" on failure.
    const char* ReadStrN(int n) {
        const int pos = position(m_readCursor);
        if (__builtin_expect(n < 0 || n > m_recvLength - pos, 0)) return readStrFailed();
        std::memcpy(s_text, m_recvBuffer + pos, static_cast<size_t>(n));
        s_text[n] = '\0';
        m_readCursor += kOneField + static_cast<uint32_t>(n);
        return s_text;
    }

    // --- sending ---------------------------------------------------------
    // Starts a new body (length and field counter 0; the send type stays)
    // and forgets any dropped field of the previous one.
    void WriteBegin() {
        m_sendCursor = 0;
        m_dropped = false;
        m_droppedField = 0;
    }
    // Writes the type into bytes 0-1; the length becomes at least 2, fields
    // already written stay.
    void SetSendMsgType(unsigned short type) {
        m_sendType = type;
        std::memcpy(m_sendBuffer, &type, sizeof(type));
        // Both type bytes are now part of the body, even after a stray 1-byte field.
        const int length = position(m_sendCursor);
        if (length < 2) m_sendCursor += static_cast<uint32_t>(2 - length);
    }
    unsigned short GetSendMsgType() const { return m_sendType; }

    // A field that would take the body past kMaxBody is dropped with a log
    // line, and the body is marked so that Send refuses it: every later field
    // would sit at the wrong offset on the wire.
    void WriteChar(char value) { writeNumber(value, kSignedChar); }
    void WriteUChar(unsigned char value) { writeNumber(value, kUnsignedChar); }
    void WriteShort(short value) { writeNumber(value, kShort); }
    void WriteUShort(unsigned short value) { writeNumber(value, kUnsignedShort); }
    void WriteInt(int value) { writeNumber(value, kInt); }
    void WriteUInt(unsigned int value) { writeNumber(value, kUnsignedInt); }
    void WriteLL(long long value) { writeNumber(value, kLongLong); }
    void WriteFloat(float value) { writeNumber(value, kFloat); }
    void WriteDouble(double value) { writeNumber(value, kDouble); }
    // u16 length, the bytes, one 0 byte (two counted fields). Returns the
    // length written, 0 when refused. A string that would end on the body's
    // last byte is refused too: the wire has always kept that byte free.
    int WriteStr(const char* text) {
        if (__builtin_expect(!text, 0)) {
            // No log line of its own, but the string is missing from the wire.
            markDropped();
            return 0;
        }
        const size_t n = std::strlen(text);
        // The bound keeps one byte to spare beyond length, bytes and terminator.
        if (__builtin_expect(n + static_cast<size_t>(position(m_sendCursor)) + 4 > static_cast<size_t>(kMaxBody), 0))
            return writeStrRefused();
        WriteUShort(static_cast<unsigned short>(n));
        std::memcpy(m_sendBuffer + position(m_sendCursor), text, n);
        m_sendCursor += n;  // the bytes are part of the string's fields, not one of their own
        WriteUChar(0);
        return static_cast<int>(n);
    }
    // A fixed-width field of n bytes: the text, then zeros to the end of the
    // field. False (and nothing written) for a text longer than n or a field
    // past kMaxBody; false without a log for a null text or n < 1.
    bool WriteStrN(const char* text, int n) {
        // A zero-width field puts nothing on the wire, so nothing goes missing.
        if (n == 0) return false;
        if (__builtin_expect(!text || n < 0, 0)) {
            markDropped();
            return false;
        }
        // Bounded: the text only has to be known not to exceed the field.
        const size_t m = strnlen(text, static_cast<size_t>(n) + 1);
        const int length = position(m_sendCursor);
        if (__builtin_expect(n > kMaxBody - length || m > static_cast<size_t>(n), 0)) return writeStrNRefused();
        char* field = m_sendBuffer + length;
        std::memcpy(field, text, m);
        // The whole rest of the field, not just one terminator: whatever an
        // earlier body left there must not go out on the wire.
        std::memset(field + m, 0, static_cast<size_t>(n) - m);
        m_sendCursor += kOneField + static_cast<uint32_t>(n);
        return true;
    }

    // Hands the whole body (type bytes included) to GameNetManager::send.
    // Refuses a body that lost a field since its WriteBegin.
    bool Send(int netId);

    // The body built so far, for native callers that look at the wire bytes.
    const char* GetSendBuffer() const { return m_sendBuffer; }
    int GetSendLength() const { return position(m_sendCursor); }

private:
    // The field kinds as the error lines name them.
    enum Kind { kSignedChar, kUnsignedChar, kShort, kUnsignedShort, kInt, kUnsignedInt, kLongLong, kFloat, kDouble };

    MsgHandler();
    ~MsgHandler() override;

    template <typename T>
    T readNumber(Kind kind) {
        const uint64_t cursor = m_readCursor;
        // Subtraction, not addition: both sides stay within 0..kMaxBody.
        if (__builtin_expect(position(cursor) > m_recvLength - static_cast<int>(sizeof(T)), 0)) {
            readFailed(kind);
            return T(0);
        }
        T value;
        std::memcpy(&value, m_recvBuffer + position(cursor), sizeof(T));
        m_readCursor = cursor + kOneField + sizeof(T);
        return value;
    }
    template <typename T>
    void writeNumber(T value, Kind kind) {
        const uint64_t cursor = m_sendCursor;
        if (__builtin_expect(position(cursor) > kMaxBody - static_cast<int>(sizeof(T)), 0)) {
            writeDropped(kind);
            return;
        }
        m_sendCursor = cursor + kOneField + sizeof(T);
        std::memcpy(m_sendBuffer + position(cursor), &value, sizeof(T));
    }
    // A cursor is a position (low 16 bits: a body never exceeds 65,535
    // bytes) and the count of fields done (the bits above): a field moves
    // both with one addition of a 32-bit constant, and only the error lines
    // ever read the count.
    static_assert(kMaxBody <= 0xFFFF, "a position fits the cursor's low 16 bits");
    static constexpr uint64_t kOneField = uint64_t(1) << 16;
    static int position(uint64_t cursor) { return static_cast<int>(cursor & 0xFFFF); }
    static int fields(uint64_t cursor) { return static_cast<int>(cursor >> 16); }

    // The unusual paths: log lines and marks, kept out of line.
    __attribute__((noinline)) bool setRecvUnusual(const char* body, int length);
    __attribute__((noinline, cold)) void readFailed(Kind kind);
    __attribute__((noinline, cold)) const char* readStrFailed();
    __attribute__((noinline, cold)) void writeDropped(Kind kind);
    __attribute__((noinline, cold)) int writeStrRefused();
    __attribute__((noinline, cold)) bool writeStrNRefused();
    __attribute__((noinline)) void markDropped();

    // One text buffer for every string read: the longest read is a whole
    // body plus ReadStr's trailing byte, and a 0 goes after it.
    static inline char s_text[kMaxBody + 2];

    unsigned short m_recvType = 0;
    char m_recvBuffer[kMaxBody] = {};
    int m_recvLength = 0;
    uint64_t m_readCursor = 0;
    uint8_t m_readOk = 0;

    unsigned short m_sendType = 0;
    char m_sendBuffer[kMaxBody] = {};
    uint64_t m_sendCursor = 0;
    // Set by the first dropped field since WriteBegin; Send refuses until then.
    bool m_dropped = false;
    int m_droppedField = 0;

    // A peer that keeps sending one malformed message would otherwise cost
    // a line per message: repeats of a line are counted instead.
    LogLimiter m_log;
};
