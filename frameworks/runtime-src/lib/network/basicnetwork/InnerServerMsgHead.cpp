#include "basicnetwork/InnerServerMsgHead.h"

#include <array>
#include <cstring>

namespace {

// The reflected table of 0x1021 (0x8408): the same checksum as the MSB-first
// table with every input byte and the result bit-reversed, without the
// reversals. Tables 1-7 give the effect of a byte followed by 1-7 zero bytes,
// so eight bytes take eight independent look-ups ("slicing by 8").
using Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
        t[0][i] = crc;
    }
    for (size_t k = 1; k < 8; ++k)
        for (unsigned i = 0; i < 256; ++i)
            t[k][i] = static_cast<uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}

constexpr Tables kTables = makeTables();

void putU16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

uint16_t crc16(const void* data, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint16_t crc = 0;
    for (; length >= 8; length -= 8, p += 8) {
        const unsigned a = (crc ^ p[0]) & 0xFF;
        const unsigned b = ((crc >> 8) ^ p[1]) & 0xFF;
        crc = static_cast<uint16_t>(kTables[7][a] ^ kTables[6][b] ^ kTables[5][p[2]] ^ kTables[4][p[3]] ^
                                    kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]]);
    }
    for (; length > 0; --length, ++p) crc = static_cast<uint16_t>((crc >> 8) ^ kTables[0][(crc ^ *p) & 0xFF]);
    return crc;
}

void buildMsgHead(unsigned char out[16], const void* body, size_t length, uint16_t counter,
                  const unsigned char key[4]) {
    buildMsgHeadChecked(out, length, crc16(body, length), counter, key);
}

void buildMsgHeadChecked(unsigned char out[16], size_t length, uint16_t bodyCheck, uint16_t counter,
                         const unsigned char key[4]) {
    std::memset(out, 0, 16);
    putU16(out + 0, kMsgHeadMark);
    putU16(out + 2, static_cast<uint16_t>(length));
    putU16(out + 4, bodyCheck);
    putU16(out + 6, counter);
    // The header checksum is stored as 32 bits: bytes 6-7 take it and bytes
    // 8-9 its zero high half.
    const uint16_t headCheck = crc16(out, 16);
    putU16(out + 6, headCheck);
    out[8] = 0;
    out[9] = 0;
    for (int i = 0; i < 4; ++i) out[4 + i] ^= key[i];
}
