#pragma once
// The classes the binding-pattern test drives through generated bindings.
// Every bound BindFixture method records its call with the values that
// reached it, so the test sees exactly what crossed from Lua.
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

#include "base/CCRef.h"
#include "base/ccTypes.h"

// Outside reference counting: pushed as plain userdata.
class BindPlain {
public:
    static BindPlain* getInstance() {
        static BindPlain instance;
        return &instance;
    }
    std::string name() const { return "plain"; }
};

enum class BindMode { Off, On, Auto };

class BindFixture : public cocos2d::Ref {
public:
    static std::vector<std::string>& calls() {
        static std::vector<std::string> recorded;
        return recorded;
    }

    BindFixture() { record("BindFixture()"); }
    ~BindFixture() override {
        if (_peer) _peer->release();
    }
    static BindFixture* create() {
        record("create()");
        auto* f = new BindFixture();
        f->autorelease();
        return f;
    }

    void takeInt(int v) { record("takeInt(" + num(v) + ")"); }
    int scaled(int v, int factor) {
        record("scaled(" + num(v) + ", " + num(factor) + ")");
        return v * factor;
    }
    void put(int v) { record("put(int " + num(v) + ")"); }
    void put(const std::string& s) { record("put(string " + s + ")"); }
    void put(int a, int b) { record("put(" + num(a) + ", " + num(b) + ")"); }
    void end() { record("end()"); }
    void setMode(BindMode m) { record("setMode(" + num(static_cast<int>(m)) + ")"); }

    static int tally(int v, int extra) {
        record("tally(" + num(v) + ", " + num(extra) + ")");
        return v + extra;
    }
    static void pick(int a) { record("pick(" + num(a) + ")"); }
    static void pick() { record("pick()"); }
    static void pick(int a, int b) { record("pick(" + num(a) + ", " + num(b) + ")"); }
    static void pick(const std::string& s, bool b) { record("pick(" + s + ", " + (b ? "true" : "false") + ")"); }
    static void pick(int a, int b, int c) { record("pick(" + num(a) + ", " + num(b) + ", " + num(c) + ")"); }
    static void span(int a) { record("span(" + num(a) + ")"); }
    static void span(int a, int b, int c, int d, int e, int f) {
        record("span(" + num(a) + ", " + num(b) + ", " + num(c) + ", " + num(d) + ", " + num(e) + ", " + num(f) + ")");
    }

    BindFixture* getPeer() const { return _peer; }
    void setPeer(BindFixture* peer) {
        record(std::string("setPeer(") + (peer ? "object" : "nil") + ")");
        if (peer) peer->retain();
        if (_peer) _peer->release();
        _peer = peer;
    }
    cocos2d::Ref* asRef() { return this; }
    BindPlain* getPlain() const { return BindPlain::getInstance(); }

    void takeNumbers(int i, unsigned int u, unsigned short us, unsigned char uc, long l, unsigned long ul, ssize_t ss,
                     long long ll, double d, float f) {
        record("takeNumbers(" + num(i) + ", " + num(u) + ", " + num(us) + ", " + num(uc) + ", " + num(l) + ", " +
               num(ul) + ", " + num(ss) + ", " + num(ll) + ", " + num(d) + ", " + num(f) + ")");
    }
    void takeOthers(bool b, const std::string& s, const char* cs, const cocos2d::Vec2& v, const cocos2d::Size& sz,
                    const cocos2d::Rect& r, const cocos2d::Color3B& c3, const cocos2d::Color4B& c4,
                    const cocos2d::Color4F& c4f, const std::vector<std::string>& list) {
        std::string text = std::string("takeOthers(") + (b ? "true" : "false") + ", [" + s + "], [" + cs + "], (" +
                           num(v.x) + " " + num(v.y) + "), (" + num(sz.width) + " " + num(sz.height) + "), (" +
                           num(r.origin.x) + " " + num(r.origin.y) + " " + num(r.size.width) + " " +
                           num(r.size.height) + "), (" + num(c3.r) + " " + num(c3.g) + " " + num(c3.b) + "), (" +
                           num(c4.r) + " " + num(c4.g) + " " + num(c4.b) + " " + num(c4.a) + "), (" + num(c4f.r) +
                           " " + num(c4f.g) + " " + num(c4f.b) + " " + num(c4f.a) + "), [";
        for (size_t i = 0; i < list.size(); ++i) text += (i ? " " : "") + list[i];
        record(text + "])");
    }

    bool rBool() const { return true; }
    int rInt() const { return -7; }
    unsigned int rUInt() const { return 4000000000u; }
    unsigned short rUShort() const { return 65535; }
    unsigned char rUChar() const { return 255; }
    long rLong() const { return -8; }
    unsigned long rULong() const { return 9; }
    ssize_t rSSize() const { return -10; }
    long long rLongLong() const { return 1LL << 40; }
    double rDouble() const { return 0.5; }
    float rFloat() const { return 0.1f; }
    std::string rString() const { return std::string("a\0b", 3); }
    const std::string& rStringRef() const { return _name; }
    const char* rCString(bool some) const { return some ? "text" : nullptr; }
    cocos2d::Vec2 rVec2() const { return {1, 2}; }
    const cocos2d::Size& rSize() const { return _size; }
    cocos2d::Rect rRect() const { return {1, 2, 3, 4}; }
    cocos2d::Color3B rColor3B() const { return {1, 2, 3}; }
    cocos2d::Color4B rColor4B() const { return {1, 2, 3, 4}; }
    cocos2d::Color4F rColor4F() const { return {0.5f, 0.25f, 0, 1}; }
    std::vector<std::string> rStrings() const { return {"x", "y"}; }

private:
    static void record(const std::string& call) { calls().push_back(call); }
    template <class T>
    static std::string num(T v) {
        char text[64];
        snprintf(text, sizeof(text), "%.17g", static_cast<double>(v));
        return text;
    }

    BindFixture* _peer = nullptr;
    std::string _name = "fixture";
    cocos2d::Size _size{3, 4};
};
