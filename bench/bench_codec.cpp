// Cost of the message codec per field, for a message shaped like the game's
// larger ones (a character's state with ids, stats, position, names and
// money), against a plain codec written the obvious way: inline bounds
// checks and memcpy, nothing else. Both build the same 40 fields and read
// them back, copying the received body first as SetRecvMsg does. Figures
// only; nothing here is asserted. Run: build/bin/bench_codec [rounds]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/ccLog.h"
#include "net/MsgHandler.h"
#include "side_by_side.h"

namespace {

constexpr int kFields = 40;
constexpr unsigned short kType = 0x0412;

// The plain peer: the same operations and limits, inline, without log
// lines, field counters or the lost-field mark.
class PlainCodec {
public:
    static constexpr int kMax = 65535;

    void WriteBegin() { m_sendLength = 0; }
    void SetSendMsgType(unsigned short type) {
        std::memcpy(m_send, &type, 2);
        if (m_sendLength < 2) m_sendLength = 2;
    }
    void WriteChar(char v) { put(v); }
    void WriteUChar(unsigned char v) { put(v); }
    void WriteShort(short v) { put(v); }
    void WriteUShort(unsigned short v) { put(v); }
    void WriteInt(int v) { put(v); }
    void WriteUInt(unsigned int v) { put(v); }
    void WriteLL(long long v) { put(v); }
    void WriteFloat(float v) { put(v); }
    void WriteDouble(double v) { put(v); }
    void WriteStr(const char* text) {
        const size_t n = std::strlen(text);
        if (n + static_cast<size_t>(m_sendLength) + 4 > static_cast<size_t>(kMax)) return;
        put(static_cast<unsigned short>(n));
        std::memcpy(m_send + m_sendLength, text, n);
        m_sendLength += static_cast<int>(n);
        put(static_cast<unsigned char>(0));
    }
    void WriteStrN(const char* text, int n) {
        const size_t m = strnlen(text, static_cast<size_t>(n) + 1);
        if (n > kMax - m_sendLength || m > static_cast<size_t>(n)) return;
        std::memcpy(m_send + m_sendLength, text, m);
        std::memset(m_send + m_sendLength + m, 0, static_cast<size_t>(n) - m);
        m_sendLength += n;
    }
    const char* GetSendBuffer() const { return m_send; }
    int GetSendLength() const { return m_sendLength; }

    void SetRecvMsg(const char* body, int length) {
        std::memcpy(m_recv, body, static_cast<size_t>(length));
        m_recvLength = length;
        m_readPos = 0;
        m_recvType = ReadUShort();
    }
    char ReadChar() { return get<char>(); }
    unsigned char ReadUChar() { return get<unsigned char>(); }
    short ReadShort() { return get<short>(); }
    unsigned short ReadUShort() { return get<unsigned short>(); }
    int ReadInt() { return get<int>(); }
    unsigned int ReadUInt() { return get<unsigned int>(); }
    long long ReadLL() { return get<long long>(); }
    float ReadFloat() { return get<float>(); }
    double ReadDouble() { return get<double>(); }
    const char* ReadStrN(int n) {
        if (n < 0 || n > m_recvLength - m_readPos) return "";
        std::memcpy(m_text, m_recv + m_readPos, static_cast<size_t>(n));
        m_text[n] = 0;
        m_readPos += n;
        return m_text;
    }
    const char* ReadStr() {
        const int before = m_readPos;
        const int n = ReadUShort();
        return m_readPos == before ? "" : ReadStrN(n + 1);
    }

private:
    template <class T>
    void put(T v) {
        if (m_sendLength > kMax - static_cast<int>(sizeof(T))) return;
        std::memcpy(m_send + m_sendLength, &v, sizeof(T));
        m_sendLength += static_cast<int>(sizeof(T));
    }
    template <class T>
    T get() {
        if (m_readPos > m_recvLength - static_cast<int>(sizeof(T))) return T(0);
        T v;
        std::memcpy(&v, m_recv + m_readPos, sizeof(T));
        m_readPos += static_cast<int>(sizeof(T));
        return v;
    }

    char m_send[kMax] = {};
    int m_sendLength = 0;
    char m_recv[kMax] = {};
    int m_recvLength = 0;
    int m_readPos = 0;
    unsigned short m_recvType = 0;
    char m_text[kMax + 2] = {};
};

template <class Codec>
void writeMessage(Codec& m) {
    m.WriteBegin();
    m.SetSendMsgType(kType);
    m.WriteLL(9007199254740993LL);        // character id
    m.WriteStr("Aldric_the_Bold");        // name
    m.WriteUChar(3);                      // job
    m.WriteUChar(1);                      // sex
    m.WriteShort(87);                     // level
    m.WriteInt(48210);                    // hp
    m.WriteInt(50000);                    // max hp
    m.WriteInt(12034);                    // mp
    m.WriteInt(15000);                    // max mp
    m.WriteLL(73400320123LL);             // experience
    m.WriteLL(1234567890123LL);           // gold
    m.WriteInt(88000);                    // bound gold
    m.WriteShort(1021);                   // map
    m.WriteShort(233);                    // tile x
    m.WriteShort(187);                    // tile y
    m.WriteUChar(5);                      // facing
    m.WriteFloat(4.75f);                  // speed
    m.WriteStr("Northwind Vanguard");     // guild
    m.WriteStr("Keeper of the Flame");    // title
    m.WriteInt(3120);                     // attack
    m.WriteInt(2804);                     // defence
    m.WriteInt(2990);                     // magic attack
    m.WriteInt(2650);                     // magic defence
    m.WriteFloat(0.125f);                 // critical rate
    m.WriteFloat(0.0625f);                // dodge rate
    m.WriteUShort(7);                     // vip level
    m.WriteUInt(0x80010203u);             // state flags
    m.WriteInt(-1);                       // team
    m.WriteLL(1730456789000LL);           // last login, ms
    m.WriteStr("Maerwyn");                // spouse
    m.WriteShort(-12);                    // pk value
    m.WriteUChar(2);                      // camp
    m.WriteInt(1520330);                  // power
    m.WriteFloat(7456.5f);                // x in pixels
    m.WriteFloat(5984.25f);               // y in pixels
    m.WriteInt(30017);                    // mount
    m.WriteInt(40002);                    // wings
    m.WriteShort(3);                      // pets
    m.WriteDouble(1234.5625);             // hours online
    m.WriteStrN("Fortune favours the bold", 32);  // signature
}

// Reads the fields back in wire order and folds them into one number, so
// that no read can be dropped as unused.
template <class Codec>
long long readMessage(Codec& m) {
    long long sum = 0;
    sum += m.ReadLL();
    sum += m.ReadStr()[0];
    sum += m.ReadUChar();
    sum += m.ReadUChar();
    sum += m.ReadShort();
    for (int k = 0; k < 4; ++k) sum += m.ReadInt();
    sum += m.ReadLL();
    sum += m.ReadLL();
    sum += m.ReadInt();
    for (int k = 0; k < 3; ++k) sum += m.ReadShort();
    sum += m.ReadUChar();
    sum += static_cast<long long>(m.ReadFloat());
    sum += m.ReadStr()[0];
    sum += m.ReadStr()[0];
    for (int k = 0; k < 4; ++k) sum += m.ReadInt();
    sum += static_cast<long long>(m.ReadFloat() * 1000);
    sum += static_cast<long long>(m.ReadFloat() * 1000);
    sum += m.ReadUShort();
    sum += m.ReadUInt();
    sum += m.ReadInt();
    sum += m.ReadLL();
    sum += m.ReadStr()[0];
    sum += m.ReadShort();
    sum += m.ReadUChar();
    sum += m.ReadInt();
    sum += static_cast<long long>(m.ReadFloat());
    sum += static_cast<long long>(m.ReadFloat());
    sum += m.ReadInt();
    sum += m.ReadInt();
    sum += m.ReadShort();
    sum += static_cast<long long>(m.ReadDouble());
    sum += m.ReadStrN(32)[0];
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    cocos2d::logdetail::setLogFilePathForTesting("/dev/null");
    MsgHandler& ours = *MsgHandler::getInstance();
    // On the heap and reached through a pointer, as the codec is: a static
    // object at an address known to the compiler would let it fold the whole
    // message into constant stores, which no caller of a codec ever sees.
    PlainCodec* peerObject = new PlainCodec;
    benchmark::DoNotOptimize(peerObject);
    PlainCodec& peer = *peerObject;

    writeMessage(ours);
    const std::string body(ours.GetSendBuffer(), static_cast<size_t>(ours.GetSendLength()));
    writeMessage(peer);
    if (std::string(peer.GetSendBuffer(), static_cast<size_t>(peer.GetSendLength())) != body) {
        fprintf(stderr, "the two codecs build different bodies\n");
        return 1;
    }
    ours.SetRecvMsg(body.data(), kType, static_cast<int>(body.size()));
    peer.SetRecvMsg(body.data(), static_cast<int>(body.size()));
    if (readMessage(ours) != readMessage(peer) || !ours.ReadResult()) {
        fprintf(stderr, "the two codecs read different values\n");
        return 1;
    }

    constexpr long kMessages = 2000000;
    printf("one message: the type and %d fields, %zu bytes\n", kFields, body.size());
    bench::sideBySide("field",
                      {{"write (WriteBegin..fields)",
                        [&](long n) {
                            for (long i = 0; i < n; ++i) {
                                writeMessage(ours);
                                benchmark::DoNotOptimize(ours.GetSendBuffer());
                                benchmark::ClobberMemory();
                            }
                        },
                        [&](long n) {
                            for (long i = 0; i < n; ++i) {
                                writeMessage(peer);
                                benchmark::DoNotOptimize(peer.GetSendBuffer());
                                benchmark::ClobberMemory();
                            }
                        },
                        kMessages, kFields},
                       {"read (SetRecvMsg..fields)",
                        [&](long n) {
                            for (long i = 0; i < n; ++i) {
                                ours.SetRecvMsg(body.data(), kType, static_cast<int>(body.size()));
                                benchmark::DoNotOptimize(readMessage(ours));
                            }
                        },
                        [&](long n) {
                            for (long i = 0; i < n; ++i) {
                                peer.SetRecvMsg(body.data(), static_cast<int>(body.size()));
                                benchmark::DoNotOptimize(readMessage(peer));
                            }
                        },
                        kMessages, kFields}},
                      rounds);
    delete peerObject;
    return ours.ReadResult() ? 0 : 1;
}
