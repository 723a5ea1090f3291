#pragma once
// The per-connection key of an asynchronous connect. The client sends a
// random 4-byte value, the server answers with its 4-byte nonce, and both
// derive the key from the two and an addend they share; the client confirms
// with the CRC-16 of the key bytes. Everything travels in clear: this keeps
// casual observers from reading the stream, nothing more.
#include <cstdint>

// The addend this build shares with its servers, unless settings.json sets
// "net_key_addend". The server side must use the same value.
constexpr uint32_t kDefaultConnectionKeyAddend = 0x3C6EF372u;

struct SessionKey {
    uint32_t clientValue = 0;
    uint32_t serverNonce = 0;
    uint32_t key = 0;
    // Only the first 4 are used; they stay zero until a handshake completes,
    // so blocking and accepted connections run with an all-zero key.
    unsigned char keyBytes[16] = {};

    static uint32_t derive(uint32_t clientValue, uint32_t serverNonce, uint32_t addend) {
        return clientValue + (clientValue ^ serverNonce) + addend;  // wraps at 32 bits
    }

    // A fresh client value from the system's random source.
    void makeClientValue();
    void complete(uint32_t nonce, uint32_t addend);
    // The 2-byte confirmation the client sends back: CRC-16 of the 4 key bytes.
    uint16_t replyChecksum() const;
};

// The addend in force: the setting, or the default. Never logged.
uint32_t connectionKeyAddendSetting();
