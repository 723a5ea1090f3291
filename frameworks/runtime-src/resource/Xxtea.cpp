#include "Xxtea.h"

#include <cstdlib>
#include <cstring>

namespace resource {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

uint32_t loadWord(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void storeWord(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

void loadKey(const unsigned char bytes[kXxteaKeySize], uint32_t key[4]) {
    for (int i = 0; i < 4; ++i) key[i] = loadWord(bytes + 4 * i);
}

uint32_t mix(uint32_t y, uint32_t z, uint32_t sum, const uint32_t key[4], size_t p, uint32_t e) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

// n >= 2 words, enciphered in place.
void encipher(uint32_t* v, size_t n, const uint32_t key[4]) {
    uint32_t rounds = static_cast<uint32_t>(6 + 52 / n);
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    while (rounds-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        size_t p = 0;
        for (; p < n - 1; ++p) {
            uint32_t y = v[p + 1];
            z = v[p] += mix(y, z, sum, key, p, e);
        }
        uint32_t y = v[0];
        z = v[n - 1] += mix(y, z, sum, key, p, e);
    }
}

void decipher(uint32_t* v, size_t n, const uint32_t key[4]) {
    uint32_t rounds = static_cast<uint32_t>(6 + 52 / n);
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    while (rounds-- > 0) {
        uint32_t e = (sum >> 2) & 3;
        size_t p = n - 1;
        for (; p > 0; --p) {
            uint32_t z = v[p - 1];
            y = v[p] -= mix(y, z, sum, key, p, e);
        }
        uint32_t z = v[n - 1];
        y = v[0] -= mix(y, z, sum, key, p, e);
        sum -= kDelta;
    }
}

}  // namespace

unsigned char* xxteaEncrypt(const unsigned char* data, size_t length, const unsigned char keyBytes[kXxteaKeySize],
                            size_t* outLength) {
    *outLength = 0;
    if (!data || length == 0 || length > UINT32_MAX - 3) return nullptr;
    size_t words = (length + 3) / 4 + 1;
    uint32_t* v = static_cast<uint32_t*>(calloc(words, sizeof(uint32_t)));
    if (!v) return nullptr;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(v);
    memcpy(bytes, data, length);
    for (size_t i = 0; i + 1 < words; ++i) v[i] = loadWord(bytes + 4 * i);
    v[words - 1] = static_cast<uint32_t>(length);

    uint32_t key[4];
    loadKey(keyBytes, key);
    encipher(v, words, key);
    for (size_t i = 0; i < words; ++i) storeWord(bytes + 4 * i, v[i]);
    *outLength = words * 4;
    return bytes;
}

unsigned char* xxteaDecrypt(const unsigned char* data, size_t length, const unsigned char keyBytes[kXxteaKeySize],
                            size_t* outLength) {
    *outLength = 0;
    if (!data || length < 8 || length % 4 != 0) return nullptr;
    size_t words = length / 4;
    // Room for the zero byte after the plain text even when it fills every word.
    uint32_t* v = static_cast<uint32_t*>(malloc(length + 1));
    if (!v) return nullptr;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(v);
    for (size_t i = 0; i < words; ++i) v[i] = loadWord(data + 4 * i);

    uint32_t key[4];
    loadKey(keyBytes, key);
    decipher(v, words, key);

    // The plain length must need exactly the words before the length word.
    uint64_t plain = v[words - 1];
    uint64_t room = (words - 1) * 4ull;
    if (plain > room || plain + 4 <= room) {
        free(v);
        return nullptr;
    }
    for (size_t i = 0; i + 1 < words; ++i) storeWord(bytes + 4 * i, v[i]);
    bytes[plain] = 0;
    *outLength = static_cast<size_t>(plain);
    return bytes;
}

}  // namespace resource
