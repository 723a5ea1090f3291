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
    bool SetRecvMsg(const char* body, unsigned short type, int length);
    unsigned short GetRecvMsgType() const { return m_recvType; }
    // True while no read has failed since the body was loaded.
    bool ReadResult() const { return m_readOk != 0; }

    // A read past the end logs, clears ReadResult and returns 0 without moving.
    // The fixed-width readers and writers are inline: a message is dozens of
    // them, and only their failure needs code of any size.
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
    const char* ReadStr();
    // The next n bytes as text (up to their first 0 byte), or "" on failure.
    const char* ReadStrN(int n);

    // --- sending ---------------------------------------------------------
    // Starts a new body (length and field counter 0; the send type stays)
    // and forgets any dropped field of the previous one.
    void WriteBegin();
    // Writes the type into bytes 0-1; the length becomes at least 2, fields
    // already written stay.
    void SetSendMsgType(unsigned short type);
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
    int WriteStr(const char* text);
    // A fixed-width field of n bytes: the text, then zeros to the end of the
    // field. False (and nothing written) for a text longer than n or a field
    // past kMaxBody; false without a log for a null text or n < 1.
    bool WriteStrN(const char* text, int n);

    // Hands the whole body (type bytes included) to GameNetManager::send.
    // Refuses a body that lost a field since its WriteBegin.
    bool Send(int netId);

    // The body built so far, for native callers that look at the wire bytes.
    const char* GetSendBuffer() const { return m_sendBuffer; }
    int GetSendLength() const { return m_sendLength; }

private:
    // The field kinds as the error lines name them.
    enum Kind { kSignedChar, kUnsignedChar, kShort, kUnsignedShort, kInt, kUnsignedInt, kLongLong, kFloat, kDouble };

    MsgHandler();
    ~MsgHandler() override;

    template <typename T>
    T readNumber(Kind kind) {
        // Subtraction, not addition: both sides stay within 0..kMaxBody.
        if (__builtin_expect(m_readPos > m_recvLength - static_cast<int>(sizeof(T)), 0)) {
            readFailed(kind);
            return T(0);
        }
        T value;
        std::memcpy(&value, m_recvBuffer + m_readPos, sizeof(T));
        m_readPos += static_cast<int>(sizeof(T));
        ++m_readField;
        return value;
    }
    template <typename T>
    void writeNumber(T value, Kind kind) {
        if (__builtin_expect(m_sendLength > kMaxBody - static_cast<int>(sizeof(T)), 0)) {
            writeDropped(kind);
            return;
        }
        ++m_writeField;
        std::memcpy(m_sendBuffer + m_sendLength, &value, sizeof(T));
        m_sendLength += static_cast<int>(sizeof(T));
    }
    // The failure paths: a log line and the marks, kept out of line.
    __attribute__((noinline, cold)) void readFailed(Kind kind);
    __attribute__((noinline, cold)) void writeDropped(Kind kind);
    void markDropped();

    unsigned short m_recvType = 0;
    char m_recvBuffer[kMaxBody] = {};
    int m_recvLength = 0;
    int m_readPos = 0;
    int m_readField = 0;
    uint8_t m_readOk = 0;

    unsigned short m_sendType = 0;
    char m_sendBuffer[kMaxBody] = {};
    int m_sendLength = 0;
    int m_writeField = 0;
    // Set by the first dropped field since WriteBegin; Send refuses until then.
    bool m_dropped = false;
    int m_droppedField = 0;

    // A peer that keeps sending one malformed message would otherwise cost
    // a line per message: repeats of a line are counted instead.
    LogLimiter m_log;
};
