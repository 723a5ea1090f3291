#include "basicnetwork/InnerServerMsgHead.h"

#include <array>
#include <cstring>

namespace {

// The reflected table of 0x1021 (0x8408): the same checksum as the MSB-first
// table with every input byte and the result bit-reversed, without the
// reversals. Table k gives the effect of a byte followed by k zero bytes, so
// sixteen bytes take sixteen independent look-ups ("slicing by 16"); the
// 8 KiB of tables stay in the first-level cache.
constexpr size_t kSlices = 16;
using Tables = std::array<std::array<uint16_t, 256>, kSlices>;

constexpr Tables makeTables() {
    Tables t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
        t[0][i] = crc;
    }
    for (size_t k = 1; k < kSlices; ++k)
        for (unsigned i = 0; i < 256; ++i)
            t[k][i] = static_cast<uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}

constexpr Tables kTables = makeTables();

// A header's bytes 8-15 are zero and its checksum is linear in the bytes, so
// the checksum is the look-ups of bytes 0-7 at their distances from the end
// (a zero byte looks up 0); the mark's two never change.
constexpr uint16_t kMarkTerm = static_cast<uint16_t>(kTables[15][kMsgHeadMark & 0xFF] ^ kTables[14][kMsgHeadMark >> 8]);

void putU16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

uint16_t crc16(const void* data, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t crc = 0;
    // Only the first two look-ups of a step wait for the previous step; the
    // other fourteen are summed first, in pairs, so that the chain from one
    // step to the next is one look-up and two XORs long.
    for (; length >= 16; length -= 16, p += 16) {
        const uint32_t rest =
            ((kTables[13][p[2]] ^ kTables[12][p[3]]) ^ (kTables[11][p[4]] ^ kTables[10][p[5]])) ^
            ((kTables[9][p[6]] ^ kTables[8][p[7]]) ^ (kTables[7][p[8]] ^ kTables[6][p[9]])) ^
            ((kTables[5][p[10]] ^ kTables[4][p[11]]) ^ (kTables[3][p[12]] ^ kTables[2][p[13]])) ^
            (kTables[1][p[14]] ^ kTables[0][p[15]]);
        crc = rest ^ kTables[15][(crc ^ p[0]) & 0xFF] ^ kTables[14][((crc >> 8) ^ p[1]) & 0xFF];
    }
    if (length >= 8) {
        const uint32_t rest = ((kTables[5][p[2]] ^ kTables[4][p[3]]) ^ (kTables[3][p[4]] ^ kTables[2][p[5]])) ^
                              (kTables[1][p[6]] ^ kTables[0][p[7]]);
        crc = rest ^ kTables[7][(crc ^ p[0]) & 0xFF] ^ kTables[6][((crc >> 8) ^ p[1]) & 0xFF];
        length -= 8;
        p += 8;
    }
    for (; length > 0; --length, ++p) crc = (crc >> 8) ^ kTables[0][(crc ^ *p) & 0xFF];
    return static_cast<uint16_t>(crc);
}

void buildMsgHead(unsigned char out[16], const void* body, size_t length, uint16_t counter,
                  const unsigned char key[4]) {
    buildMsgHeadChecked(out, length, crc16(body, length), counter, key);
}

void buildMsgHeadChecked(unsigned char out[16], size_t length, uint16_t bodyCheck, uint16_t counter,
                         const unsigned char key[4]) {
    // The checksum of the header as it stands before the XOR: mark, length,
    // body checksum and counter, then eight zero bytes.
    const uint16_t headCheck = static_cast<uint16_t>(
        kMarkTerm ^ kTables[13][length & 0xFF] ^ kTables[12][(length >> 8) & 0xFF] ^ kTables[11][bodyCheck & 0xFF] ^
        kTables[10][bodyCheck >> 8] ^ kTables[9][counter & 0xFF] ^ kTables[8][counter >> 8]);
    putU16(out + 0, kMsgHeadMark);
    putU16(out + 2, static_cast<uint16_t>(length));
    // Bytes 6-9 hold the header checksum as 32 bits, so 8-9 are its zero high half.
    putU16(out + 4, static_cast<uint16_t>(bodyCheck ^ (key[0] | (key[1] << 8))));
    putU16(out + 6, static_cast<uint16_t>(headCheck ^ (key[2] | (key[3] << 8))));
    std::memset(out + 8, 0, 8);
}
