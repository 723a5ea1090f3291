#include "basicnetwork/SessionKey.h"

#include <random>

#include "base/ccLog.h"
#include "basicnetwork/InnerServerMsgHead.h"
#include "lib/common/Settings.h"

void SessionKey::makeClientValue() {
    std::random_device source;
    clientValue = static_cast<uint32_t>(source());
}

void SessionKey::complete(uint32_t nonce, uint32_t addend) {
    serverNonce = nonce;
    key = derive(clientValue, nonce, addend);
    for (int i = 0; i < 4; ++i) keyBytes[i] = static_cast<unsigned char>(key >> (8 * i));
}

uint16_t SessionKey::replyChecksum() const { return crc16(keyBytes, 4); }

uint32_t connectionKeyAddendSetting() {
    const int64_t value = Settings::get().getInt("net_key_addend", kDefaultConnectionKeyAddend);
    if (value < 0 || value > 0xFFFFFFFFll) {
        cocos2d::log("settings.json: \"net_key_addend\" is not a 32-bit unsigned value, using the default");
        return kDefaultConnectionKeyAddend;
    }
    return static_cast<uint32_t>(value);
}
