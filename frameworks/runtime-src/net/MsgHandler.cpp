#include "net/MsgHandler.h"

#include <cstring>

#include "lib/common/LogLimiter.h"
#include "net/GameNetManager.h"

// Fields travel as their native bytes; that is the wire's little-endian order
// only on a little-endian machine.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the message body is little-endian");
static_assert(sizeof(char) == 1 && sizeof(short) == 2 && sizeof(int) == 4 && sizeof(long long) == 8 &&
                  sizeof(float) == 4 && sizeof(double) == 8,
              "field widths are fixed by the wire");

namespace {

MsgHandler* s_instance = nullptr;

// One text buffer for every string read: the longest read is a whole body
// plus ReadStr's trailing byte, and a 0 goes after it.
char s_text[MsgHandler::kMaxBody + 2];

int lowByte(unsigned short v) { return v & 0xFF; }
int highByte(unsigned short v) { return v >> 8; }

// Readers and writers name the same kinds differently in their lines.
const char* const kReadName[] = {"signed char",  "unsigned char", "short", "unsigned short", "int",
                                 "unsigned int", "long long",     "float", "double"};
const char* const kWriteName[] = {"signed char",  "unsigned char", "short", "unsigned short", "int",
                                  "unsigned int", "__int64",       "float", "double"};

}  // namespace

MsgHandler* MsgHandler::getInstance() {
    if (!s_instance) s_instance = new MsgHandler();
    return s_instance;
}

MsgHandler* MsgHandler::getInstanceIfCreated() { return s_instance; }

void MsgHandler::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

MsgHandler::MsgHandler() = default;

MsgHandler::~MsgHandler() {
    // A release through Ref must not leave the singleton pointer dangling.
    if (s_instance == this) s_instance = nullptr;
}

// --- receiving -------------------------------------------------------------

bool MsgHandler::SetRecvMsg(const char* body, unsigned short /*type*/, int length) {
    m_log.flushIfDue();
    if (length < 0 || length > kMaxBody) {
        m_log.log("LL_ERROR: MsgHandler::SetRecvMsg length error:length[%d]", length);
        return false;
    }
    if (!body && length > 0) {
        m_log.log("LL_ERROR: MsgHandler::SetRecvMsg body == null length[%d]", length);
        return false;
    }
    // memmove: a native caller may hand back bytes that already sit in the buffer.
    if (length > 0) std::memmove(m_recvBuffer, body, static_cast<size_t>(length));
    m_recvLength = length;
    m_readPos = 0;
    m_readField = 0;
    m_readOk = 1;
    // The new body's type is unknown until read: a body too short to hold it
    // reports type 0, in its log line too, never the previous message's.
    m_recvType = 0;
    if (length == 0) {
        // An empty body is a frame the receive path delivers like any other:
        // it has no type to read, which is no error worth a line per frame.
        m_readOk = 0;
        return true;
    }
    m_recvType = ReadUShort();
    return true;
}

void MsgHandler::readFailed(Kind kind) {
    m_log.log("cocos2d:ERROR: MsgHandler::READNUM %s length error:[%d  %d] error_field[%d]", kReadName[kind],
                   lowByte(m_recvType), highByte(m_recvType), m_readField + 1);
    m_readOk = 0;
}

const char* MsgHandler::ReadStrN(int n) {
    if (n < 0 || n > m_recvLength - m_readPos) {
        m_log.log("LL_ERROR: MsgHandler::ReadStrN length error:[%d  %d] error_field[%d]", lowByte(m_recvType),
                     highByte(m_recvType), m_readField + 1);
        m_readOk = 0;
        return "";
    }
    std::memcpy(s_text, m_recvBuffer + m_readPos, static_cast<size_t>(n));
    s_text[n] = '\0';
    m_readPos += n;
    ++m_readField;
    return s_text;
}

const char* MsgHandler::ReadStr() {
    const int before = m_readPos;
    const int n = ReadUShort();
    // Without its length the string cannot be found: reading on would swallow
    // the bytes after it as a one-byte string and log a second time.
    if (m_readPos == before) return "";
    return ReadStrN(n + 1);
}

// --- sending ---------------------------------------------------------------

void MsgHandler::WriteBegin() {
    m_sendLength = 0;
    m_writeField = 0;
    m_dropped = false;
    m_droppedField = 0;
}

void MsgHandler::SetSendMsgType(unsigned short type) {
    m_sendType = type;
    std::memcpy(m_sendBuffer, &type, sizeof(type));
    // Both type bytes are now part of the body, even after a stray 1-byte field.
    if (m_sendLength < 2) m_sendLength = 2;
}

void MsgHandler::markDropped() {
    if (m_dropped) return;
    m_dropped = true;
    m_droppedField = m_writeField + 1;
}

void MsgHandler::writeDropped(Kind kind) {
    m_log.log("LL_ERROR: MsgHandler::WRITENUM %s length error:msg_type[%d] error_field[%d]", kWriteName[kind],
                   lowByte(m_sendType), m_writeField + 1);
    markDropped();
}

int MsgHandler::WriteStr(const char* text) {
    if (!text) {
        // No log line of its own, but the string is missing from the wire.
        markDropped();
        return 0;
    }
    const size_t n = std::strlen(text);
    // The bound keeps one byte to spare beyond length, bytes and terminator.
    if (n + static_cast<size_t>(m_sendLength) + 4 > static_cast<size_t>(kMaxBody)) {
        m_log.log("LL_ERROR: MsgHandler::WriteStr length error:[%d] error_field[%d] 0", lowByte(m_sendType),
                     m_writeField + 1);
        markDropped();
        return 0;
    }
    WriteUShort(static_cast<unsigned short>(n));
    std::memcpy(m_sendBuffer + m_sendLength, text, n);
    m_sendLength += static_cast<int>(n);
    WriteUChar(0);
    return static_cast<int>(n);
}

bool MsgHandler::WriteStrN(const char* text, int n) {
    // A zero-width field puts nothing on the wire, so nothing goes missing.
    if (n == 0) return false;
    if (!text || n < 0) {
        markDropped();
        return false;
    }
    // Bounded: the text only has to be known not to exceed the field.
    const size_t m = strnlen(text, static_cast<size_t>(n) + 1);
    if (n > kMaxBody - m_sendLength || m > static_cast<size_t>(n)) {
        m_log.log("LL_ERROR: MsgHandler::WriteStrN length error:[%d  %d] error_field[%d] 0", lowByte(m_sendType),
                     highByte(m_sendType), m_writeField + 1);
        markDropped();
        return false;
    }
    char* field = m_sendBuffer + m_sendLength;
    std::memcpy(field, text, m);
    // The whole rest of the field, not just one terminator: whatever an
    // earlier body left there must not go out on the wire.
    std::memset(field + m, 0, static_cast<size_t>(n) - m);
    m_sendLength += n;
    ++m_writeField;
    return true;
}

bool MsgHandler::Send(int netId) {
    if (m_dropped) {
        m_log.log("LL_ERROR: MsgHandler::Send message lost a field:msg_type[%d] error_field[%d]", lowByte(m_sendType),
                     m_droppedField);
        return false;
    }
    return GameNetManager::getInstance()->send(netId, m_sendType, m_sendBuffer, m_sendLength);
}
