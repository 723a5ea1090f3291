// Lua classes of the engine core: Ref, Director, Scheduler, GLView, Node,
// Scene and FileUtils.
#include "2d/CCScene.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "platform/CCFileUtils.h"
#include "platform/CCGLView.h"
#include "scripting/LuaBindingHelpers.h"
#include "scripting/LuaEngineBindings.h"

using namespace cocos2d;

// A method binding: `self` is the checked receiver, `argc` the argument count.
#define METHOD(Class, luaType, name)                                              \
    static int lua_cocos2dx_##Class##_##name##_body(lua_State* L, Class* self, int argc, const char* fn); \
    static int lua_cocos2dx_##Class##_##name(lua_State* L) {                      \
        const char* fn = "lua_cocos2dx_" #Class "_" #name;                        \
        Class* self = lua_self<Class>(L, luaType, fn);                            \
        if (!self) return 0;                                                      \
        return lua_cocos2dx_##Class##_##name##_body(L, self, lua_gettop(L) - 1, fn); \
    }                                                                             \
    static int lua_cocos2dx_##Class##_##name##_body(lua_State* L, Class* self, int argc, const char* fn)

#define STATIC(Class, luaType, name)                                              \
    static int lua_cocos2dx_##Class##_##name##_body(lua_State* L, int argc, const char* fn); \
    static int lua_cocos2dx_##Class##_##name(lua_State* L) {                      \
        const char* fn = "lua_cocos2dx_" #Class "_" #name;                        \
        if (!lua_check_class(L, luaType, fn)) return 0;                           \
        return lua_cocos2dx_##Class##_##name##_body(L, lua_gettop(L) - 1, fn);    \
    }                                                                             \
    static int lua_cocos2dx_##Class##_##name##_body(lua_State* L, int argc, const char* fn)

#define EXPECT(n, luaName)              \
    if (argc != (n)) {                  \
        lua_wrong_count(luaName, argc, n); \
        return 0;                       \
    }

// ---- Ref
METHOD(Ref, "cc.Ref", retain) {
    (void)L, (void)fn;
    EXPECT(0, "retain");
    self->retain();
    return 0;
}
METHOD(Ref, "cc.Ref", release) {
    (void)L, (void)fn;
    EXPECT(0, "release");
    self->release();
    return 0;
}
METHOD(Ref, "cc.Ref", getReferenceCount) {
    (void)fn;
    EXPECT(0, "getReferenceCount");
    tolua_pushnumber(L, self->getReferenceCount());
    return 1;
}
METHOD(Ref, "cc.Ref", autorelease) {
    (void)fn;
    EXPECT(0, "autorelease");
    object_to_luaval<Ref>(L, "cc.Ref", self->autorelease());
    return 1;
}

// ---- Director
STATIC(Director, "cc.Director", getInstance) {
    (void)fn;
    if (argc != 0) {
        lua_wrong_count_static("getInstance", argc, 0);
        return 0;
    }
    object_to_luaval<Director>(L, "cc.Director", Director::getInstance());
    return 1;
}
METHOD(Director, "cc.Director", getOpenGLView) {
    (void)fn;
    EXPECT(0, "getOpenGLView");
    object_to_luaval<GLView>(L, "cc.GLView", self->getOpenGLView());
    return 1;
}
METHOD(Director, "cc.Director", setOpenGLView) {
    (void)fn;
    EXPECT(1, "setOpenGLView");
    GLView* view = nullptr;
    if (!luaval_to_object<GLView>(L, 2, "cc.GLView", &view)) return 0;
    self->setOpenGLView(view);
    return 0;
}
METHOD(Director, "cc.Director", getRunningScene) {
    (void)fn;
    EXPECT(0, "getRunningScene");
    object_to_luaval<Scene>(L, "cc.Scene", self->getRunningScene());
    return 1;
}
METHOD(Director, "cc.Director", runWithScene) {
    (void)fn;
    EXPECT(1, "runWithScene");
    Scene* scene = nullptr;
    if (!luaval_to_object<Scene>(L, 2, "cc.Scene", &scene)) return 0;
    self->runWithScene(scene);
    return 0;
}
METHOD(Director, "cc.Director", replaceScene) {
    (void)fn;
    EXPECT(1, "replaceScene");
    Scene* scene = nullptr;
    if (!luaval_to_object<Scene>(L, 2, "cc.Scene", &scene)) return 0;
    self->replaceScene(scene);
    return 0;
}
METHOD(Director, "cc.Director", endToLua) {
    (void)L, (void)fn;
    EXPECT(0, "endToLua");
    self->end();
    return 0;
}
METHOD(Director, "cc.Director", getAnimationInterval) {
    (void)fn;
    EXPECT(0, "getAnimationInterval");
    tolua_pushnumber(L, self->getAnimationInterval());
    return 1;
}
METHOD(Director, "cc.Director", setAnimationInterval) {
    EXPECT(1, "setAnimationInterval");
    double v;
    if (!luaval_to_number(L, 2, &v, fn)) return 0;
    self->setAnimationInterval(v);
    return 0;
}
METHOD(Director, "cc.Director", getScheduler) {
    (void)fn;
    EXPECT(0, "getScheduler");
    object_to_luaval<Scheduler>(L, "cc.Scheduler", self->getScheduler());
    return 1;
}
METHOD(Director, "cc.Director", getWinSize) {
    (void)fn;
    EXPECT(0, "getWinSize");
    size_to_luaval(L, self->getWinSize());
    return 1;
}
METHOD(Director, "cc.Director", getVisibleSize) {
    (void)fn;
    EXPECT(0, "getVisibleSize");
    size_to_luaval(L, self->getVisibleSize());
    return 1;
}
METHOD(Director, "cc.Director", getVisibleOrigin) {
    (void)fn;
    EXPECT(0, "getVisibleOrigin");
    vec2_to_luaval(L, self->getVisibleOrigin());
    return 1;
}
METHOD(Director, "cc.Director", setClearColor) {
    EXPECT(1, "setClearColor");
    Color4F c;
    if (!luaval_to_color4f(L, 2, &c, fn)) return 0;
    self->setClearColor(c);
    return 0;
}
METHOD(Director, "cc.Director", getTotalFrames) {
    (void)fn;
    EXPECT(0, "getTotalFrames");
    tolua_pushnumber(L, self->getTotalFrames());
    return 1;
}
METHOD(Director, "cc.Director", getDeltaTime) {
    (void)fn;
    EXPECT(0, "getDeltaTime");
    tolua_pushnumber(L, self->getDeltaTime());
    return 1;
}

// ---- GLView
STATIC(GLView, "cc.GLView", create) {
    if (argc != 1) {
        lua_wrong_count_static("create", argc, 1);
        return 0;
    }
    std::string name;
    if (!luaval_to_std_string(L, 2, &name, fn)) return 0;
    object_to_luaval<GLView>(L, "cc.GLView", GLView::create(name));
    return 1;
}
STATIC(GLView, "cc.GLView", createWithRect) {
    if (argc != 2 && argc != 3) {
        lua_wrong_count_static("createWithRect", argc, 2);
        return 0;
    }
    std::string name;
    Rect rect;
    double zoom = 1.0;
    bool ok = luaval_to_std_string(L, 2, &name, fn);
    ok &= luaval_to_rect(L, 3, &rect, fn);
    if (argc == 3) ok &= luaval_to_number(L, 4, &zoom, fn);
    if (!ok) return 0;
    object_to_luaval<GLView>(L, "cc.GLView", GLView::createWithRect(name, rect, static_cast<float>(zoom)));
    return 1;
}
STATIC(GLView, "cc.GLView", createWithFullScreen) {
    if (argc != 1) {
        lua_wrong_count_static("createWithFullScreen", argc, 1);
        return 0;
    }
    std::string name;
    if (!luaval_to_std_string(L, 2, &name, fn)) return 0;
    object_to_luaval<GLView>(L, "cc.GLView", GLView::createWithFullScreen(name));
    return 1;
}
METHOD(GLView, "cc.GLView", setDesignResolutionSize) {
    EXPECT(3, "setDesignResolutionSize");
    double w, h;
    int policy;
    bool ok = luaval_to_number(L, 2, &w, fn);
    ok &= luaval_to_number(L, 3, &h, fn);
    ok &= luaval_to_int32(L, 4, &policy, fn);
    if (!ok) return 0;
    self->setDesignResolutionSize(static_cast<float>(w), static_cast<float>(h), static_cast<ResolutionPolicy>(policy));
    return 0;
}
METHOD(GLView, "cc.GLView", getDesignResolutionSize) {
    (void)fn;
    EXPECT(0, "getDesignResolutionSize");
    size_to_luaval(L, self->getDesignResolutionSize());
    return 1;
}
METHOD(GLView, "cc.GLView", getFrameSize) {
    (void)fn;
    EXPECT(0, "getFrameSize");
    size_to_luaval(L, self->getFrameSize());
    return 1;
}
METHOD(GLView, "cc.GLView", setFrameSize) {
    EXPECT(2, "setFrameSize");
    double w, h;
    bool ok = luaval_to_number(L, 2, &w, fn);
    ok &= luaval_to_number(L, 3, &h, fn);
    if (!ok) return 0;
    self->setFrameSize(static_cast<float>(w), static_cast<float>(h));
    return 0;
}
METHOD(GLView, "cc.GLView", getVisibleSize) {
    (void)fn;
    EXPECT(0, "getVisibleSize");
    size_to_luaval(L, self->getVisibleSize());
    return 1;
}
METHOD(GLView, "cc.GLView", getVisibleOrigin) {
    (void)fn;
    EXPECT(0, "getVisibleOrigin");
    vec2_to_luaval(L, self->getVisibleOrigin());
    return 1;
}
METHOD(GLView, "cc.GLView", isOpenGLReady) {
    (void)fn;
    EXPECT(0, "isOpenGLReady");
    tolua_pushboolean(L, self->isOpenGLReady());
    return 1;
}
METHOD(GLView, "cc.GLView", setViewName) {
    EXPECT(1, "setViewName");
    std::string name;
    if (!luaval_to_std_string(L, 2, &name, fn)) return 0;
    self->setViewName(name);
    return 0;
}
METHOD(GLView, "cc.GLView", getViewName) {
    (void)fn;
    EXPECT(0, "getViewName");
    tolua_pushstring(L, self->getViewName().c_str());
    return 1;
}

// ---- Node
STATIC(Node, "cc.Node", create) {
    (void)fn;
    if (argc != 0) {
        lua_wrong_count_static("create", argc, 0);
        return 0;
    }
    object_to_luaval<Node>(L, "cc.Node", Node::create());
    return 1;
}
METHOD(Node, "cc.Node", addChild) {
    if (argc < 1 || argc > 3) {
        lua_wrong_count("addChild", argc, 1);
        return 0;
    }
    Node* child = nullptr;
    if (!luaval_to_object<Node>(L, 2, "cc.Node", &child)) return 0;
    int z = child ? child->getLocalZOrder() : 0;
    if (argc >= 2 && !luaval_to_int32(L, 3, &z, fn)) return 0;
    if (argc == 3) {
        if (lua_type(L, 4) == LUA_TSTRING && !lua_isnumber(L, 4)) {
            std::string name;
            luaval_to_std_string(L, 4, &name, fn);
            self->addChild(child, z, name);
            return 0;
        }
        int tag;
        if (!luaval_to_int32(L, 4, &tag, fn)) return 0;
        self->addChild(child, z, tag);
        return 0;
    }
    self->addChild(child, z);
    return 0;
}
METHOD(Node, "cc.Node", removeChild) {
    if (argc != 1 && argc != 2) {
        lua_wrong_count("removeChild", argc, 1);
        return 0;
    }
    Node* child = nullptr;
    bool cleanup = true;
    if (!luaval_to_object<Node>(L, 2, "cc.Node", &child)) return 0;
    if (argc == 2 && !luaval_to_boolean(L, 3, &cleanup, fn)) return 0;
    self->removeChild(child, cleanup);
    return 0;
}
METHOD(Node, "cc.Node", removeFromParent) {
    (void)L, (void)fn;
    EXPECT(0, "removeFromParent");
    self->removeFromParent();
    return 0;
}
METHOD(Node, "cc.Node", removeAllChildren) {
    (void)L, (void)fn;
    EXPECT(0, "removeAllChildren");
    self->removeAllChildren();
    return 0;
}
METHOD(Node, "cc.Node", getChildrenCount) {
    (void)fn;
    EXPECT(0, "getChildrenCount");
    tolua_pushnumber(L, static_cast<lua_Number>(self->getChildrenCount()));
    return 1;
}
METHOD(Node, "cc.Node", getChildren) {
    (void)fn;
    EXPECT(0, "getChildren");
    lua_newtable(L);
    int i = 1;
    for (Node* child : self->getChildren()) {
        object_to_luaval<Node>(L, "cc.Node", child);
        lua_rawseti(L, -2, i++);
    }
    return 1;
}
METHOD(Node, "cc.Node", getChildByTag) {
    EXPECT(1, "getChildByTag");
    int tag;
    if (!luaval_to_int32(L, 2, &tag, fn)) return 0;
    object_to_luaval<Node>(L, "cc.Node", self->getChildByTag(tag));
    return 1;
}
METHOD(Node, "cc.Node", getChildByName) {
    EXPECT(1, "getChildByName");
    std::string name;
    if (!luaval_to_std_string(L, 2, &name, fn)) return 0;
    object_to_luaval<Node>(L, "cc.Node", self->getChildByName(name));
    return 1;
}
METHOD(Node, "cc.Node", getParent) {
    (void)fn;
    EXPECT(0, "getParent");
    object_to_luaval<Node>(L, "cc.Node", self->getParent());
    return 1;
}
METHOD(Node, "cc.Node", setPosition) {
    if (argc == 1) {
        Vec2 p;
        if (!luaval_to_vec2(L, 2, &p, fn)) return 0;
        self->setPosition(p);
        return 0;
    }
    EXPECT(2, "setPosition");
    double x, y;
    bool ok = luaval_to_number(L, 2, &x, fn);
    ok &= luaval_to_number(L, 3, &y, fn);
    if (!ok) return 0;
    self->setPosition(static_cast<float>(x), static_cast<float>(y));
    return 0;
}
METHOD(Node, "cc.Node", getPosition) {
    (void)fn;
    EXPECT(0, "getPosition");
    tolua_pushnumber(L, self->getPositionX());
    tolua_pushnumber(L, self->getPositionY());
    return 2;
}
#define FLOAT_PROPERTY(getter, setter)                           \
    METHOD(Node, "cc.Node", getter) {                            \
        (void)fn;                                                \
        EXPECT(0, #getter);                                      \
        tolua_pushnumber(L, self->getter());                     \
        return 1;                                                \
    }                                                            \
    METHOD(Node, "cc.Node", setter) {                            \
        EXPECT(1, #setter);                                      \
        double v;                                                \
        if (!luaval_to_number(L, 2, &v, fn)) return 0;           \
        self->setter(static_cast<float>(v));                     \
        return 0;                                                \
    }
FLOAT_PROPERTY(getPositionX, setPositionX)
FLOAT_PROPERTY(getPositionY, setPositionY)
FLOAT_PROPERTY(getScale, setScale)
FLOAT_PROPERTY(getScaleX, setScaleX)
FLOAT_PROPERTY(getScaleY, setScaleY)
FLOAT_PROPERTY(getRotation, setRotation)
#define INT_PROPERTY(getter, setter)                             \
    METHOD(Node, "cc.Node", getter) {                            \
        (void)fn;                                                \
        EXPECT(0, #getter);                                      \
        tolua_pushnumber(L, self->getter());                     \
        return 1;                                                \
    }                                                            \
    METHOD(Node, "cc.Node", setter) {                            \
        EXPECT(1, #setter);                                      \
        int v;                                                   \
        if (!luaval_to_int32(L, 2, &v, fn)) return 0;            \
        self->setter(v);                                         \
        return 0;                                                \
    }
INT_PROPERTY(getLocalZOrder, setLocalZOrder)
INT_PROPERTY(getTag, setTag)
METHOD(Node, "cc.Node", setName) {
    EXPECT(1, "setName");
    std::string v;
    if (!luaval_to_std_string(L, 2, &v, fn)) return 0;
    self->setName(v);
    return 0;
}
METHOD(Node, "cc.Node", getName) {
    (void)fn;
    EXPECT(0, "getName");
    tolua_pushstring(L, self->getName().c_str());
    return 1;
}
METHOD(Node, "cc.Node", setVisible) {
    EXPECT(1, "setVisible");
    bool v;
    if (!luaval_to_boolean(L, 2, &v, fn)) return 0;
    self->setVisible(v);
    return 0;
}
METHOD(Node, "cc.Node", isVisible) {
    (void)fn;
    EXPECT(0, "isVisible");
    tolua_pushboolean(L, self->isVisible());
    return 1;
}
METHOD(Node, "cc.Node", isRunning) {
    (void)fn;
    EXPECT(0, "isRunning");
    tolua_pushboolean(L, self->isRunning());
    return 1;
}
METHOD(Node, "cc.Node", setContentSize) {
    Size s;
    if (argc == 2) {
        double w, h;
        bool ok = luaval_to_number(L, 2, &w, fn);
        ok &= luaval_to_number(L, 3, &h, fn);
        if (!ok) return 0;
        s = Size(static_cast<float>(w), static_cast<float>(h));
    } else {
        EXPECT(1, "setContentSize");
        if (!luaval_to_size(L, 2, &s, fn)) return 0;
    }
    self->setContentSize(s);
    return 0;
}
METHOD(Node, "cc.Node", getContentSize) {
    (void)fn;
    EXPECT(0, "getContentSize");
    size_to_luaval(L, self->getContentSize());
    return 1;
}
METHOD(Node, "cc.Node", setAnchorPoint) {
    Vec2 p;
    if (argc == 2) {
        double x, y;
        bool ok = luaval_to_number(L, 2, &x, fn);
        ok &= luaval_to_number(L, 3, &y, fn);
        if (!ok) return 0;
        p = Vec2(static_cast<float>(x), static_cast<float>(y));
    } else {
        EXPECT(1, "setAnchorPoint");
        if (!luaval_to_vec2(L, 2, &p, fn)) return 0;
    }
    self->setAnchorPoint(p);
    return 0;
}
METHOD(Node, "cc.Node", getAnchorPoint) {
    (void)fn;
    EXPECT(0, "getAnchorPoint");
    vec2_to_luaval(L, self->getAnchorPoint());
    return 1;
}
METHOD(Node, "cc.Node", getDescription) {
    (void)fn;
    EXPECT(0, "getDescription");
    tolua_pushstring(L, self->getDescription().c_str());
    return 1;
}

// ---- Scene
STATIC(Scene, "cc.Scene", create) {
    (void)fn;
    if (argc != 0) {
        lua_wrong_count_static("create", argc, 0);
        return 0;
    }
    object_to_luaval<Scene>(L, "cc.Scene", Scene::create());
    return 1;
}

// ---- FileUtils (not reference counted: pushed as plain userdata)
STATIC(FileUtils, "cc.FileUtils", getInstance) {
    (void)fn;
    if (argc != 0) {
        lua_wrong_count_static("getInstance", argc, 0);
        return 0;
    }
    tolua_pushusertype(L, FileUtils::getInstance(), "cc.FileUtils");
    return 1;
}
#define STRING_TO_STRING(name)                               \
    METHOD(FileUtils, "cc.FileUtils", name) {                \
        EXPECT(1, #name);                                    \
        std::string s;                                       \
        if (!luaval_to_std_string(L, 2, &s, fn)) return 0;   \
        tolua_pushstring(L, self->name(s).c_str());          \
        return 1;                                            \
    }
#define STRING_TO_BOOL(name)                                 \
    METHOD(FileUtils, "cc.FileUtils", name) {                \
        EXPECT(1, #name);                                    \
        std::string s;                                       \
        if (!luaval_to_std_string(L, 2, &s, fn)) return 0;   \
        tolua_pushboolean(L, self->name(s));                 \
        return 1;                                            \
    }
STRING_TO_STRING(fullPathForFilename)
STRING_TO_STRING(getStringFromFile)
STRING_TO_BOOL(isFileExist)
STRING_TO_BOOL(isAbsolutePath)
STRING_TO_BOOL(isDirectoryExist)
METHOD(FileUtils, "cc.FileUtils", getWritablePath) {
    (void)fn;
    EXPECT(0, "getWritablePath");
    tolua_pushstring(L, self->getWritablePath().c_str());
    return 1;
}
METHOD(FileUtils, "cc.FileUtils", getSearchPaths) {
    (void)fn;
    EXPECT(0, "getSearchPaths");
    lua_newtable(L);
    int i = 1;
    for (const auto& p : self->getSearchPaths()) {
        lua_pushstring(L, p.c_str());
        lua_rawseti(L, -2, i++);
    }
    return 1;
}
METHOD(FileUtils, "cc.FileUtils", setSearchPaths) {
    EXPECT(1, "setSearchPaths");
    tolua_Error err;
    if (!tolua_istable(L, 2, 0, &err)) {
        luaval_to_native_err(L, "#ferror:", &err, fn);
        return 0;
    }
    std::vector<std::string> paths;
    for (int i = 1, n = static_cast<int>(lua_objlen(L, 2)); i <= n; ++i) {
        lua_rawgeti(L, 2, i);
        if (lua_isstring(L, -1)) paths.emplace_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    self->setSearchPaths(paths);
    return 0;
}
METHOD(FileUtils, "cc.FileUtils", addSearchPath) {
    if (argc != 1 && argc != 2) {
        lua_wrong_count("addSearchPath", argc, 1);
        return 0;
    }
    std::string p;
    bool front = false;
    bool ok = luaval_to_std_string(L, 2, &p, fn);
    if (argc == 2) ok &= luaval_to_boolean(L, 3, &front, fn);
    if (!ok) return 0;
    self->addSearchPath(p, front);
    return 0;
}

#define FN(Class, name) tolua_function(L, #name, lua_cocos2dx_##Class##_##name)

int register_all_cocos2dx(lua_State* L) {
    tolua_open(L);
    for (const char* t : {"cc.Ref", "cc.Director", "cc.Scheduler", "cc.GLView", "cc.Node", "cc.Scene", "cc.FileUtils"})
        tolua_usertype(L, t);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");

    tolua_cclass(L, "Ref", "cc.Ref", "", nullptr);
    tolua_beginmodule(L, "Ref");
    FN(Ref, retain);
    FN(Ref, release);
    FN(Ref, getReferenceCount);
    FN(Ref, autorelease);
    tolua_endmodule(L);
    registerLuaType<Ref>("Ref", "cc.Ref");

    tolua_cclass(L, "Director", "cc.Director", "cc.Ref", nullptr);
    tolua_beginmodule(L, "Director");
    FN(Director, getInstance);
    FN(Director, getOpenGLView);
    FN(Director, setOpenGLView);
    FN(Director, getRunningScene);
    FN(Director, runWithScene);
    FN(Director, replaceScene);
    FN(Director, endToLua);
    FN(Director, getAnimationInterval);
    FN(Director, setAnimationInterval);
    FN(Director, getScheduler);
    FN(Director, getWinSize);
    FN(Director, getVisibleSize);
    FN(Director, getVisibleOrigin);
    FN(Director, setClearColor);
    FN(Director, getTotalFrames);
    FN(Director, getDeltaTime);
    tolua_endmodule(L);
    registerLuaType<Director>("Director", "cc.Director");

    tolua_cclass(L, "Scheduler", "cc.Scheduler", "cc.Ref", nullptr);
    registerLuaType<Scheduler>("Scheduler", "cc.Scheduler");

    tolua_cclass(L, "GLView", "cc.GLView", "cc.Ref", nullptr);
    tolua_beginmodule(L, "GLView");
    FN(GLView, create);
    FN(GLView, createWithRect);
    FN(GLView, createWithFullScreen);
    FN(GLView, setDesignResolutionSize);
    FN(GLView, getDesignResolutionSize);
    FN(GLView, getFrameSize);
    FN(GLView, setFrameSize);
    FN(GLView, getVisibleSize);
    FN(GLView, getVisibleOrigin);
    FN(GLView, isOpenGLReady);
    FN(GLView, setViewName);
    FN(GLView, getViewName);
    tolua_endmodule(L);
    registerLuaType<GLView>("GLView", "cc.GLView");

    tolua_cclass(L, "Node", "cc.Node", "cc.Ref", nullptr);
    tolua_beginmodule(L, "Node");
    FN(Node, create);
    FN(Node, addChild);
    FN(Node, removeChild);
    FN(Node, removeFromParent);
    FN(Node, removeAllChildren);
    FN(Node, getChildrenCount);
    FN(Node, getChildren);
    FN(Node, getChildByTag);
    FN(Node, getChildByName);
    FN(Node, getParent);
    FN(Node, setPosition);
    FN(Node, getPosition);
    FN(Node, getPositionX);
    FN(Node, setPositionX);
    FN(Node, getPositionY);
    FN(Node, setPositionY);
    FN(Node, getScale);
    FN(Node, setScale);
    FN(Node, getScaleX);
    FN(Node, setScaleX);
    FN(Node, getScaleY);
    FN(Node, setScaleY);
    FN(Node, getRotation);
    FN(Node, setRotation);
    FN(Node, getLocalZOrder);
    FN(Node, setLocalZOrder);
    FN(Node, getTag);
    FN(Node, setTag);
    FN(Node, setName);
    FN(Node, getName);
    FN(Node, setVisible);
    FN(Node, isVisible);
    FN(Node, isRunning);
    FN(Node, setContentSize);
    FN(Node, getContentSize);
    FN(Node, setAnchorPoint);
    FN(Node, getAnchorPoint);
    FN(Node, getDescription);
    tolua_endmodule(L);
    registerLuaType<Node>("Node", "cc.Node");

    tolua_cclass(L, "Scene", "cc.Scene", "cc.Node", nullptr);
    tolua_beginmodule(L, "Scene");
    FN(Scene, create);
    tolua_endmodule(L);
    registerLuaType<Scene>("Scene", "cc.Scene");

    tolua_cclass(L, "FileUtils", "cc.FileUtils", "", nullptr);
    tolua_beginmodule(L, "FileUtils");
    FN(FileUtils, getInstance);
    FN(FileUtils, fullPathForFilename);
    FN(FileUtils, getStringFromFile);
    FN(FileUtils, isFileExist);
    FN(FileUtils, isAbsolutePath);
    FN(FileUtils, isDirectoryExist);
    FN(FileUtils, getWritablePath);
    FN(FileUtils, getSearchPaths);
    FN(FileUtils, setSearchPaths);
    FN(FileUtils, addSearchPath);
    tolua_endmodule(L);

    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
