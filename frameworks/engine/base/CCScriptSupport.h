#pragma once
// The seam between the engine and a script language.
namespace cocos2d {

class Ref;
class Node;

enum ccScriptType { kScriptTypeNone = 0, kScriptTypeLua };

class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;
    virtual ccScriptType getScriptType() { return kScriptTypeNone; }
    // Drops the script-side mapping of an object that is being destroyed.
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    // Releases a handler reference held by native code.
    virtual void removeScriptHandler(int handler) = 0;
    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName) = 0;
    // A scheduler entry registered by a script fired.
    virtual int executeSchedule(int handler, float dt) = 0;
};

class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() { return _scriptEngine; }
    void setScriptEngine(ScriptEngineProtocol* engine);
    // Deletes the installed engine, if any.
    void removeScriptEngine();

private:
    ScriptEngineProtocol* _scriptEngine = nullptr;
};

}  // namespace cocos2d
