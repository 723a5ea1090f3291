// Feeds arbitrary bytes to the message codec and checks every answer against
// a plain model of the body layout kept here, so the fuzzer finds wrong
// values and wrong lengths as well as reads outside the buffers.
//
// Input: [mode] [body length, u16 LE] [body bytes] [operations ...]
//   mode bit 0 clear: load the body with SetRecvMsg and run readers chosen by
//     the operation bytes;
//   mode bit 0 set: run writers chosen by the operation bytes, compare the
//     built body with the model, then load it and read it back;
//   mode bit 1 set: first try a refused SetRecvMsg length (negative, too
//     long), which must change nothing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "net/MsgHandler.h"

namespace {

#define CHECK(cond)                   \
    do {                              \
        if (!(cond)) __builtin_trap(); \
    } while (0)

class Input {
public:
    Input(const uint8_t* data, size_t size) : _p(data), _end(data + size) {}
    bool empty() const { return _p == _end; }
    size_t left() const { return static_cast<size_t>(_end - _p); }
    uint8_t u8() { return empty() ? 0 : *_p++; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    uint64_t u64() {
        uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v |= static_cast<uint64_t>(u8()) << (8 * k);
        return v;
    }
    // Up to n bytes, fewer when the input ends.
    std::string bytes(size_t n) {
        n = n < left() ? n : left();
        std::string out(reinterpret_cast<const char*>(_p), n);
        _p += n;
        return out;
    }

private:
    const uint8_t* _p;
    const uint8_t* _end;
};

// Field widths of the number kinds, in the order of the operation codes.
constexpr int kWidth[9] = {1, 1, 2, 2, 4, 4, 8, 4, 8};

// A width for ReadStrN / WriteStrN: small, negative, or one of the extremes.
int widthFrom(Input& in) {
    switch (in.u8() & 7) {
        case 0: return INT32_MAX;
        case 1: return INT32_MIN;
        case 2: return -1;
        case 3: return 65535;
        default: return static_cast<int16_t>(in.u16());
    }
}

// The expected text of ReadStrN over n body bytes: up to the first 0 byte.
std::string textOf(const std::string& body, int pos, int n) {
    const char* start = body.data() + pos;
    const void* zero = std::memchr(start, 0, static_cast<size_t>(n));
    return std::string(start, zero ? static_cast<size_t>(static_cast<const char*>(zero) - start) : static_cast<size_t>(n));
}

// The reader's half of the model: what a well-behaved codec answers.
struct ReadModel {
    std::string body;
    int pos = 0;
    int field = 0;
    bool ok = true;

    // Reads number kind `kind` through the codec and checks its bytes.
    void number(MsgHandler& m, int kind) {
        const int w = kWidth[kind];
        unsigned char got[8] = {};
        switch (kind) {
            case 0: { char v = m.ReadChar(); std::memcpy(got, &v, 1); break; }
            case 1: { unsigned char v = m.ReadUChar(); std::memcpy(got, &v, 1); break; }
            case 2: { short v = m.ReadShort(); std::memcpy(got, &v, 2); break; }
            case 3: { unsigned short v = m.ReadUShort(); std::memcpy(got, &v, 2); break; }
            case 4: { int v = m.ReadInt(); std::memcpy(got, &v, 4); break; }
            case 5: { unsigned int v = m.ReadUInt(); std::memcpy(got, &v, 4); break; }
            case 6: { long long v = m.ReadLL(); std::memcpy(got, &v, 8); break; }
            case 7: { float v = m.ReadFloat(); std::memcpy(got, &v, 4); break; }
            default: { double v = m.ReadDouble(); std::memcpy(got, &v, 8); break; }
        }
        unsigned char want[8] = {};
        if (pos + w <= static_cast<int>(body.size())) {
            std::memcpy(want, body.data() + pos, static_cast<size_t>(w));
            pos += w;
            ++field;
        } else {
            ok = false;
        }
        CHECK(std::memcmp(got, want, sizeof(got)) == 0);
    }

    void strN(MsgHandler& m, int n) {
        const std::string got = m.ReadStrN(n);
        if (n >= 0 && n <= static_cast<int>(body.size()) - pos) {
            CHECK(got == textOf(body, pos, n));
            pos += n;
            ++field;
        } else {
            CHECK(got.empty());
            ok = false;
        }
    }

    void str(MsgHandler& m) {
        const std::string got = m.ReadStr();
        if (pos + 2 > static_cast<int>(body.size())) {
            CHECK(got.empty());
            ok = false;
            return;
        }
        const int n = static_cast<unsigned char>(body[pos]) | (static_cast<unsigned char>(body[pos + 1]) << 8);
        pos += 2;
        ++field;
        if (n + 1 <= static_cast<int>(body.size()) - pos) {
            CHECK(got == textOf(body, pos, n + 1));
            pos += n + 1;
            ++field;
        } else {
            CHECK(got.empty());
            ok = false;
        }
    }

    void load(MsgHandler& m, const std::string& bytes) {
        CHECK(m.SetRecvMsg(bytes.data(), 0, static_cast<int>(bytes.size())));
        body = bytes;
        pos = 0;
        field = 0;
        ok = true;
        unsigned short type = 0;
        if (body.size() >= 2) {
            std::memcpy(&type, body.data(), 2);
            pos = 2;
            field = 1;
        } else {
            ok = false;
        }
        CHECK(m.GetRecvMsgType() == type);
        CHECK(m.ReadResult() == ok);
    }
};

void runReads(MsgHandler& m, ReadModel& model, Input& in) {
    while (!in.empty()) {
        const uint8_t op = in.u8() % 12;
        if (op < 9) model.number(m, op);
        else if (op == 9) model.strN(m, widthFrom(in));
        else if (op == 10) model.str(m);
        else model.strN(m, static_cast<int>(model.body.size()) - model.pos);  // the rest, exactly
        CHECK(m.ReadResult() == model.ok);
    }
}

// One written field, kept so the built body can be read back in order.
struct Written {
    int op;
    uint64_t bits;
    std::string text;
    int width;
};

void runWrites(MsgHandler& m, Input& in) {
    const unsigned short type = in.u16();
    m.WriteBegin();
    m.SetSendMsgType(type);
    std::string want(2, '\0');
    std::memcpy(&want[0], &type, 2);
    bool dropped = false;
    std::vector<Written> fields;

    while (!in.empty()) {
        const int op = in.u8() % 11;
        if (op < 9) {
            const uint64_t bits = in.u64();
            const int w = kWidth[op];
            switch (op) {
                case 0: m.WriteChar(static_cast<char>(bits)); break;
                case 1: m.WriteUChar(static_cast<unsigned char>(bits)); break;
                case 2: m.WriteShort(static_cast<short>(bits)); break;
                case 3: m.WriteUShort(static_cast<unsigned short>(bits)); break;
                case 4: m.WriteInt(static_cast<int>(bits)); break;
                case 5: m.WriteUInt(static_cast<unsigned int>(bits)); break;
                case 6: m.WriteLL(static_cast<long long>(bits)); break;
                case 7: { float f; uint32_t b = static_cast<uint32_t>(bits); std::memcpy(&f, &b, 4); m.WriteFloat(f); break; }
                default: { double d; std::memcpy(&d, &bits, 8); m.WriteDouble(d); break; }
            }
            if (want.size() + static_cast<size_t>(w) <= MsgHandler::kMaxBody) {
                want.append(reinterpret_cast<const char*>(&bits), static_cast<size_t>(w));
                fields.push_back({op, bits, {}, 0});
            } else {
                dropped = true;
            }
        } else if (op == 9) {
            const std::string text = in.bytes(in.u8());
            const std::string s = text.substr(0, text.find('\0'));
            const int ret = m.WriteStr(s.c_str());
            if (s.size() + want.size() + 4 <= MsgHandler::kMaxBody) {
                CHECK(ret == static_cast<int>(s.size()));
                const uint16_t n = static_cast<uint16_t>(s.size());
                want.append(reinterpret_cast<const char*>(&n), 2);
                want += s;
                want += '\0';
                fields.push_back({op, 0, s, 0});
            } else {
                CHECK(ret == 0);
                dropped = true;
            }
        } else {
            const int n = widthFrom(in);
            const std::string text = in.bytes(in.u8());
            const std::string s = text.substr(0, text.find('\0'));
            const bool ret = m.WriteStrN(s.c_str(), n);
            const bool fits = n >= 1 && static_cast<long long>(want.size()) + n <= MsgHandler::kMaxBody &&
                              s.size() <= static_cast<size_t>(n);
            CHECK(ret == fits);
            if (fits) {
                std::string field = s;
                field.resize(static_cast<size_t>(n), '\0');
                want += field;
                fields.push_back({op, 0, s, n});
            } else if (n != 0) {
                dropped = true;
            }
        }
        CHECK(m.GetSendLength() == static_cast<int>(want.size()));
    }
    CHECK(std::memcmp(m.GetSendBuffer(), want.data(), want.size()) == 0);
    // A body that lost a field is refused before the network is asked.
    if (dropped) CHECK(!m.Send(0));

    // Everything that was written reads back as it went in.
    ReadModel model;
    model.load(m, want);
    for (const Written& f : fields) {
        if (f.op < 9) {
            model.number(m, f.op);
        } else if (f.op == 9) {
            CHECK(std::string(m.ReadStr()) == f.text);
            model.pos += static_cast<int>(f.text.size()) + 3;
            model.field += 2;
        } else {
            model.strN(m, f.width);
        }
    }
    CHECK(m.ReadResult());
    CHECK(model.pos == static_cast<int>(want.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MsgHandler* m = MsgHandler::getInstance();
    Input in(data, size);
    const uint8_t mode = in.u8();
    const uint16_t declared = in.u16();

    if (mode & 1) {
        runWrites(*m, in);
        return 0;
    }

    ReadModel model;
    model.load(*m, in.bytes(declared));
    if (mode & 2) {
        // A refused length leaves the loaded body exactly as it was.
        static const std::vector<char> big(MsgHandler::kMaxBody + 1);
        const int bad = (mode & 4) ? -1 - static_cast<int>(declared) : MsgHandler::kMaxBody + 1;
        CHECK(!m->SetRecvMsg((mode & 4) ? model.body.data() : big.data(), 0, bad));
        CHECK(m->ReadResult() == model.ok);
    }
    runReads(*m, model, in);
    return 0;
}
