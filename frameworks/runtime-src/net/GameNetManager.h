#pragma once
#include <cstdint>

#include "base/CCRef.h"

class GsNetService;
class ClientNetworkCallback;

// The scripts' network facade: connects, listens, sends and disconnects
// through the network service, drains its events once per frame and hands
// them to the scripts' receive, disconnect and connect handlers.
class GameNetManager : public cocos2d::Ref {
public:
    static GameNetManager* getInstance();
    static void destroyInstance();
    // The singleton when it exists, without creating it.
    static GameNetManager* getInstanceIfCreated();

    // What a connect or listen that failed at once gives instead of an id.
    static constexpr int kNoId = -1;

    // Blocking connects: the network id, or kNoId.
    int connect(const char* ip, unsigned short port, int timeoutMs);
    int connectInt(unsigned int ip, unsigned short port, int timeoutMs);
    // Asynchronous connects: a request id at once (or kNoId); the connect
    // handler later receives (success, request id, network id).
    int connectAsyn(const char* host, unsigned short port, int timeoutMs);
    int connectAsynInt(unsigned int ip, unsigned short port, int timeoutMs);
    int listen(unsigned short port, int backlog, const char* ip);
    void disconnect(int netId);
    const char* getPeerName(int netId);
    // True when the body was framed into the connection's send buffer.
    bool send(int netId, unsigned short msgType, const char* data, int length);

    void setRecvHandler(int handler);
    void setDisconnectHandler(int handler);
    void setConnectHandler(int handler);

    void start();
    void stop();
    void update(float dt);

private:
    GameNetManager();
    ~GameNetManager() override;

    GsNetService* _service = nullptr;
    ClientNetworkCallback* _callback = nullptr;
};
