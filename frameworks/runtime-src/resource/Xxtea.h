#pragma once
// XXTEA (the corrected block TEA of Wheeler and Needham) in the form our
// packages use: the bytes are zero-padded to whole little-endian 32-bit words,
// their byte count is appended as one more word, and the whole block is
// enciphered at once under a 16-byte key read as four little-endian words.
#include <cstddef>
#include <cstdint>

namespace resource {

constexpr size_t kXxteaKeySize = 16;

// Returns a malloc'ed buffer the caller frees, and its length in *outLength
// (a multiple of 4, at least 8). Null when the input is empty or too long to
// carry its length in one word.
unsigned char* xxteaEncrypt(const unsigned char* data, size_t length, const unsigned char key[kXxteaKeySize],
                            size_t* outLength);

// Reverses xxteaEncrypt. Returns a malloc'ed buffer with one zero byte after
// the plain bytes, or null when the input is not a whole number of words, is
// shorter than two words, or its last word names a length that does not fit
// the words before it (which is what a wrong key almost always gives).
unsigned char* xxteaDecrypt(const unsigned char* data, size_t length, const unsigned char key[kXxteaKeySize],
                            size_t* outLength);

}  // namespace resource
