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

bool MsgHandler::setRecvUnusual(const char* body, int length) {
    if (length < 0 || length > kMaxBody) {
        m_log.log("LL_ERROR: MsgHandler::SetRecvMsg length error:length[%d]", length);
        return false;
    }
    if (!body && length > 0) {
        m_log.log("LL_ERROR: MsgHandler::SetRecvMsg body == null length[%d]", length);
        return false;
    }
    // An empty body is a frame the receive path delivers like any other: it
    // has no type to read, which is no error worth a line per frame.
    m_recvLength = 0;
    m_readCursor = 0;
    m_readOk = 0;
    m_recvType = 0;
    return true;
}

void MsgHandler::readFailed(Kind kind) {
    m_log.log("cocos2d:ERROR: MsgHandler::READNUM %s length error:[%d  %d] error_field[%d]", kReadName[kind],
              lowByte(m_recvType), highByte(m_recvType), fields(m_readCursor) + 1);
    m_readOk = 0;
}

const char* MsgHandler::readStrFailed() {
    m_log.log("LL_ERROR: MsgHandler::ReadStrN length error:[%d  %d] error_field[%d]", lowByte(m_recvType),
              highByte(m_recvType), fields(m_readCursor) + 1);
    m_readOk = 0;
    return "";
}

// --- sending ---------------------------------------------------------------

void MsgHandler::markDropped() {
    if (m_dropped) return;
    m_dropped = true;
    m_droppedField = fields(m_sendCursor) + 1;
}

void MsgHandler::writeDropped(Kind kind) {
    m_log.log("LL_ERROR: MsgHandler::WRITENUM %s length error:msg_type[%d] error_field[%d]", kWriteName[kind],
              lowByte(m_sendType), fields(m_sendCursor) + 1);
    markDropped();
}

int MsgHandler::writeStrRefused() {
    m_log.log("LL_ERROR: MsgHandler::WriteStr length error:[%d] error_field[%d] 0", lowByte(m_sendType),
              fields(m_sendCursor) + 1);
    markDropped();
    return 0;
}

bool MsgHandler::writeStrNRefused() {
    m_log.log("LL_ERROR: MsgHandler::WriteStrN length error:[%d  %d] error_field[%d] 0", lowByte(m_sendType),
              highByte(m_sendType), fields(m_sendCursor) + 1);
    markDropped();
    return false;
}

bool MsgHandler::Send(int netId) {
    if (m_dropped) {
        m_log.log("LL_ERROR: MsgHandler::Send message lost a field:msg_type[%d] error_field[%d]", lowByte(m_sendType),
              m_droppedField);
        return false;
    }
    return GameNetManager::getInstance()->send(netId, m_sendType, m_sendBuffer, GetSendLength());
}
