#include "basicnetwork/InnerServerMsgHead.h"

#include <array>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

uint16_t crc16ByTables(const void* data, size_t length) {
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

#if defined(__x86_64__)
// With carry-less multiplication the checksum of 16 bytes costs a few
// multiplies instead of sixteen dependent look-ups, which matters for every
// body of every frame sent. The arithmetic is the plain (not reflected) CRC
// over the bytes with their bits reversed: leading zero bytes then change
// nothing (the initial value is 0), so a body is padded in front to whole
// 16-byte blocks, each block folded into the next, and the 128 bits left
// reduced to 16. The reflected result is that CRC with its 16 bits reversed.

// x^e mod P, and floor(x^80 / P) without its x^64 term, for P = x^16 + 0x1021.
constexpr uint64_t xPowMod(unsigned e) {
    uint32_t r = 1;  // x^0
    for (unsigned i = 0; i < e; ++i) {
        r <<= 1;
        if (r & 0x10000) r ^= 0x11021;
    }
    return r;
}

constexpr uint64_t barrettQuotient() {
    unsigned __int128 rem = static_cast<unsigned __int128>(1) << 80;
    uint64_t q = 0;
    for (int bit = 80; bit >= 16; --bit)
        if ((rem >> bit) & 1) {
            if (bit - 16 < 64) q |= uint64_t{1} << (bit - 16);
            rem ^= static_cast<unsigned __int128>(0x11021) << (bit - 16);
        }
    return q;
}

constexpr uint64_t kFoldHigh = xPowMod(192), kFoldLow = xPowMod(128), kX80 = xPowMod(80);
constexpr uint64_t kMu = barrettQuotient();

__attribute__((target("pclmul,ssse3,sse4.1"))) inline uint64_t clmulLow(uint64_t a, uint64_t b) {
    return static_cast<uint64_t>(
        _mm_cvtsi128_si64(_mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(a)),
                                               _mm_cvtsi64_si128(static_cast<long long>(b)), 0x00)));
}

// The 16 bytes as one polynomial, the first byte's first bit (its lowest, the
// reflected order) as the highest coefficient.
__attribute__((target("pclmul,ssse3,sse4.1"))) inline __m128i loadBlock(const unsigned char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    // Each byte's bits reversed by two nibble look-ups, then the byte order reversed.
    const __m128i reversedLow = _mm_setr_epi8(0x00, 0x08, 0x04, 0x0C, 0x02, 0x0A, 0x06, 0x0E, 0x01, 0x09, 0x05, 0x0D,
                                              0x03, 0x0B, 0x07, 0x0F);
    const __m128i reversedHigh = _mm_slli_epi16(reversedLow, 4);
    const __m128i lo = _mm_and_si128(v, nibble), hi = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
    const __m128i bits = _mm_or_si128(_mm_shuffle_epi8(reversedHigh, lo), _mm_shuffle_epi8(reversedLow, hi));
    return _mm_shuffle_epi8(bits, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
}

__attribute__((target("pclmul,ssse3,sse4.1"))) uint16_t crc16ByMultiplies(const unsigned char* p, size_t length) {
    const size_t head = length % 16;
    __m128i acc;
    if (head) {
        alignas(16) unsigned char first[16] = {};
        std::memcpy(first + 16 - head, p, head);
        acc = loadBlock(first);
        p += head;
        length -= head;
    } else {
        acc = loadBlock(p);
        p += 16;
        length -= 16;
    }
    const __m128i fold = _mm_set_epi64x(static_cast<long long>(kFoldHigh), static_cast<long long>(kFoldLow));
    for (; length; length -= 16, p += 16)
        acc = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(acc, fold, 0x11), _mm_clmulepi64_si128(acc, fold, 0x00)),
                            loadBlock(p));
    // (acc * x^16) mod P: the high half folded onto the low one gives an
    // 80-bit T with the same remainder, and T mod P is T minus the Barrett
    // quotient q = (T / x^16) * floor(x^80 / P) / x^64 times P, of which
    // only the low 16 bits are needed.
    const uint64_t high = static_cast<uint64_t>(_mm_extract_epi64(acc, 1));
    const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(acc));
    const __m128i t = _mm_xor_si128(
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(high)),
                             _mm_cvtsi64_si128(static_cast<long long>(kX80)), 0x00),
        _mm_set_epi64x(static_cast<long long>(low >> 48), static_cast<long long>(low << 16)));
    const uint64_t tLow = static_cast<uint64_t>(_mm_cvtsi128_si64(t));
    const uint64_t top = (static_cast<uint64_t>(_mm_extract_epi64(t, 1)) << 48) | (tLow >> 16);
    const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(top)),
                                                 _mm_cvtsi64_si128(static_cast<long long>(kMu)), 0x00);
    const uint64_t q = static_cast<uint64_t>(_mm_extract_epi64(product, 1)) ^ top;
    uint32_t crc = static_cast<uint32_t>((tLow ^ clmulLow(q, 0x1021)) & 0xFFFF);
    // Back to the reflected order.
    crc = ((crc & 0x5555) << 1) | ((crc >> 1) & 0x5555);
    crc = ((crc & 0x3333) << 2) | ((crc >> 2) & 0x3333);
    crc = ((crc & 0x0F0F) << 4) | ((crc >> 4) & 0x0F0F);
    crc = ((crc & 0x00FF) << 8) | (crc >> 8);
    return static_cast<uint16_t>(crc);
}

bool cpuHasMultiplies() {
    // The CPU data may not be read yet while static objects are made.
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
}

const bool kHaveMultiplies = cpuHasMultiplies();
#endif

}  // namespace

uint16_t crc16(const void* data, size_t length) {
#if defined(__x86_64__)
    // Below two blocks the look-ups are as quick.
    if (length >= 32 && kHaveMultiplies) return crc16ByMultiplies(static_cast<const unsigned char*>(data), length);
#endif
    return crc16ByTables(data, length);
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
