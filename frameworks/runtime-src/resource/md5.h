#pragma once
// MD5 message digest (RFC 1321). The update servers name every resource by
// its MD5, so this must match their tools bit for bit; it is not used for
// anything that needs to resist an attacker.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace resource {

class Md5 {
public:
    static constexpr size_t kDigestSize = 16;
    using Digest = std::array<uint8_t, kDigestSize>;

    Md5() { reset(); }

    void reset();
    void update(const void* data, size_t length);
    // Pads, returns the digest and starts over, so one object can hash many inputs.
    Digest finish();

    static Digest of(const void* data, size_t length);
    // 32 lower-case hex digits.
    static std::string toHex(const Digest& digest);

private:
    void transform(const uint8_t* block);

    uint32_t _state[4];
    uint64_t _length;  // bytes fed so far; the padding carries it in bits, modulo 2^64
    uint8_t _buffer[64];
};

}  // namespace resource
