#pragma once
#include <cstdint>
#include <string>

// Names one connection or listening socket: its slot in the handler table.
typedef int NetID;
constexpr NetID INVALID_NETID = -1;

// A connect the async-connect thread is asked to make. An empty host means
// "connect to ip:port"; otherwise host and service are looked up.
struct ConnectRequest {
    int requestId = 0;
    std::string host;
    std::string service;
    uint32_t ip = 0;  // host order
    uint16_t port = 0;
    int timeoutMs = 0;
};

// The outcome of a request that failed before any connection existed; a
// connection that exists reports through its own connect event.
struct ConnectResult {
    int requestId = 0;
    uint32_t ip = 0;  // host order
    uint16_t port = 0;
    uint8_t success = 0;
    NetID netId = INVALID_NETID;
};
