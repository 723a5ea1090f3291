#include "basicnetwork/InnerServerMsgHead.h"

#include <array>
#include <cstring>

namespace {

// The reflected table of 0x1021 (0x8408): the same checksum as the MSB-first
// table with every input byte and the result bit-reversed, without the reversals.
constexpr std::array<uint16_t, 256> makeTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = makeTable();

void putU16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

uint16_t crc16(const void* data, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ p[i]) & 0xFF]);
    return crc;
}

void buildMsgHead(unsigned char out[16], const void* body, size_t length, uint16_t counter,
                  const unsigned char key[4]) {
    std::memset(out, 0, 16);
    putU16(out + 0, kMsgHeadMark);
    putU16(out + 2, static_cast<uint16_t>(length));
    putU16(out + 4, length ? crc16(body, length) : crc16(nullptr, 0));
    putU16(out + 6, counter);
    // The header checksum is stored as 32 bits: bytes 6-7 take it and bytes
    // 8-9 its zero high half.
    const uint16_t headCheck = crc16(out, 16);
    putU16(out + 6, headCheck);
    out[8] = 0;
    out[9] = 0;
    for (int i = 0; i < 4; ++i) out[4 + i] ^= key[i];
}
