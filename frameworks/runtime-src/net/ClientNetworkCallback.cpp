#include "net/ClientNetworkCallback.h"

#include "base/CCScriptSupport.h"
#include "lib/common/LogLimiter.h"
#include "net/MsgHandler.h"
#include "scripting/CCLuaEngine.h"

namespace {

void releaseHandler(int handler) {
    if (handler == 0) return;
    if (cocos2d::ScriptEngineProtocol* engine = cocos2d::ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removeScriptHandler(handler);
}

}  // namespace

ClientNetworkCallback::~ClientNetworkCallback() {
    releaseHandler(m_recvHandler);
    releaseHandler(m_disconnectHandler);
    releaseHandler(m_connectHandler);
}

void ClientNetworkCallback::replace(int& slot, int handler) {
    // Setting the handler already held must not release it.
    if (slot != 0 && slot != handler) releaseHandler(slot);
    slot = handler;
}

void ClientNetworkCallback::call(int handler, const int* args, int count) {
    cocos2d::LuaStack* stack = cocos2d::LuaEngine::getInstance()->getLuaStack();
    for (int i = 0; i < count; ++i) stack->pushInt(args[i]);
    stack->executeFunctionByHandler(handler, count);
    stack->clean();
}

void ClientNetworkCallback::OnAccept(uint16_t, NetID, uint32_t, uint16_t) {}

void ClientNetworkCallback::OnRecv(NetID netId, uint16_t msgType, uint8_t, const char* body, int length) {
    if (length > 0xFFFF) {
        networkErrorLog().log("Msg length[%d] is too long", length);
        return;
    }
    MsgHandler* codec = MsgHandler::getInstance();
    codec->SetRecvMsg(body, msgType, length);
    if (!m_recvHandler) return;
    const int args[2] = {codec->GetRecvMsgType(), netId};
    call(m_recvHandler, args, 2);
}

void ClientNetworkCallback::OnDisconnect(NetID netId) {
    if (!m_disconnectHandler) return;
    const int args[1] = {netId};
    call(m_disconnectHandler, args, 1);
}

void ClientNetworkCallback::OnConnect(uint8_t success, int requestId, NetID netId, uint32_t, uint16_t) {
    if (!m_connectHandler) return;
    const int args[3] = {success ? 1 : 0, requestId, netId};
    call(m_connectHandler, args, 3);
}
