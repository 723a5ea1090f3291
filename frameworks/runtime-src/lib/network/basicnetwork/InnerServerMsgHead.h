#pragma once
// The 16-byte header in front of every message body on the wire, all fields
// little-endian:
//   0-1  mark 0xCCEE
//   2-3  body length
//   4-5  CRC-16 of the body, XORed with key bytes 0-1
//   6-7  CRC-16 of the header as it stood with the sender's frame counter in
//        bytes 6-7, XORed with key bytes 2-3 (the counter itself is not sent)
//   8-15 zero
// The checksums and the key only obscure the stream; they protect nothing.
#include <cstddef>
#include <cstdint>

struct InnerServerMsgHead {
    uint16_t mark;
    uint16_t length;
    uint16_t bodyCheck;
    uint16_t headCheck;
    uint8_t reserved[8];
};
static_assert(sizeof(InnerServerMsgHead) == 16, "the frame header is 16 bytes on the wire");

constexpr uint16_t kMsgHeadMark = 0xCCEE;
constexpr size_t kMsgHeadSize = sizeof(InnerServerMsgHead);
constexpr int kMaxMsgBody = 65535;

// CRC-16/KERMIT: polynomial 0x1021, initial 0, bits reflected in and out, no
// final XOR; "123456789" gives 0x2189.
uint16_t crc16(const void* data, size_t length);

// Writes the header of one frame into `out`, for a body sent as the
// connection's frame number `counter` under `key` (4 bytes; all zero before a
// handshake).
void buildMsgHead(unsigned char out[16], const void* body, size_t length, uint16_t counter,
                  const unsigned char key[4]);

// The same from the body's crc16, computed beforehand.
void buildMsgHeadChecked(unsigned char out[16], size_t length, uint16_t bodyCheck, uint16_t counter,
                         const unsigned char key[4]);
