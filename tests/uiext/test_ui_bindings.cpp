// The ccui tables of the game's ui extensions, called from Lua: the overload
// and default tables with their texts, the texts raised for wrong and null
// receivers, objects made by new() without init, the ui module's added
// methods, and the joystick's Lua listener, which the handler registry lets
// go with its joystick.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "2d/CCSprite.h"
#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "bindings/lua_registration.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/LuaScriptHandlerMgr.h"
#include "scripting/tolua_fix.h"
#include "support/LogCapture.h"
#include "support/LuaRun.h"
#include "support/PngFiles.h"

using namespace cocos2d;

namespace {

// What run() gives for the errors the bindings raise.
std::string invalidSelf(const std::string& binding, const char* provided, const char* expected) {
    // The texts are compared whole, so the line feeds and the five spaces before "argument" count.
    // "argument #1" is the receiver itself.
    return "error: invalid 'cobj' in function '" + binding + "'\n     argument #1 is '" + provided + "'; '" +
           expected + "' expected.\n";
}
// Raised where a static is called with a dot and so gets no class table as its first argument. The
// expected class is fixed, so this serves the Joystick table only.
std::string notClass(const std::string& binding, const char* provided) {
    return "error: error in function '" + binding + "'.\n     argument #1 is '" + provided +
           "'; 'ccui.Joystick' expected.\n";
}
// Unlike the two texts above, this one has no argument line and no closing line feed.
std::string nullSelf(const std::string& binding) { return "error: null 'cobj' in function '" + binding + "'"; }

// Gives the tests a Lua state with the extensions registered, plus what their chunks rely on: the
// globals BG and THUMB, the function drain and the sprite frame "bind_frame". Globals set by one
// run() are still there for the next in the same test.
class UiBindings : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance();  // files reach sprites through its texture cache
        engine_ = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine_);
        L = engine_->getLuaStack()->getLuaState();
        register_all_ui_extensions(L);
        register_all_client_manual(L);
        // Lets a chunk empty the autorelease pool midway. An object held by nothing but the pool
        // is destroyed there while the Lua variable still refers to it, which is how the null
        // receiver test gets an object that is gone.
        lua_register(L, "drain", [](lua_State*) {
            PoolManager::getInstance()->getCurrentPool()->clear();
            return 0;
        });
        // The sizes differ on purpose of the checks below: a content width of 200 tells that BG
        // was loaded.
        const std::string bg = testsupport::writeSolidPng("bind_bg", 200, 200);
        const std::string thumb = testsupport::writeSolidPng("bind_thumb", 40, 40);
        // The paths are pasted between single quotes, so they must hold no quote or backslash.
        run("BG = '" + bg + "' THUMB = '" + thumb + "'");
        Sprite* sheet = Sprite::create(bg);
        // The frame is a 50 x 30 part of the same texture, so a width of 50 shows that a picture
        // was found by frame name and not by file.
        SpriteFrameCache::getInstance()->addSpriteFrame(
            SpriteFrame::createWithTexture(sheet->getTexture(), Rect(0, 0, 50, 30)), "bind_frame");
    }
    void TearDown() override {
        // The frame cache is shared by the whole process, so the name has to be taken out again.
        SpriteFrameCache::getInstance()->removeSpriteFrameByName("bind_frame");
        ScriptHandlerMgr::destroyInstance();
        // The pool is emptied while the engine still exists: objects dying here may hold Lua
        // handlers, and letting those go changes a table in the Lua state.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
    // Runs `code` and returns its one result as text, or "error: <message>"
    // with the message as raised, after the chunk's position.
    std::string run(const std::string& code) {
        // A chunk that returns nothing gives "nil", and a boolean gives only its type name, which
        // is why the chunks below wrap booleans in tostring.
        return testsupport::runLua(L, code, testsupport::LuaError::WithoutChunkPosition);
    }
    // The messages logged, each without its time stamp and the logger's
    // closing line feed.
    static std::vector<std::string> loggedMessages(const std::string& text) {
        // Matches at the start of the text or after a line feed, and takes that line feed into the
        // match. The split is made at stamps and not at lines, so a message with line feeds inside
        // stays whole.
        static const std::regex stamp("(^|\n)\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t\\d+\t");
        std::vector<std::string> out;
        size_t from = std::string::npos;
        for (std::sregex_iterator m(text.begin(), text.end(), stamp), end; m != end; ++m) {
            // from is where the current message starts, just after its stamp; the next stamp ends
            // it. Its first value means that no stamp was seen yet, so text without stamps gives
            // an empty list.
            if (from != std::string::npos) out.push_back(text.substr(from, m->position() - from));
            from = m->position() + m->length();
        }
        // No stamp follows the last message, so the logger's line feed is cut off here. A line
        // feed of the message's own stays: "expecting 2 \n" is logged with two and keeps one.
        if (from != std::string::npos) out.push_back(text.substr(from, text.size() - from - 1));
        return out;
    }
    int handlersHeld() { return testsupport::handlersHeld(L); }
    LuaEngine* engine_ = nullptr;
    lua_State* L = nullptr;
};

// Walks through the argument counts of the bindings. The width shows what was loaded: 200 for BG,
// 50 for the frame, 0 for nothing. A wrong count is logged and the chunk goes on, while a wrong
// receiver raises an error. The logged count leaves out the receiver, so ToggleButton.new() with a
// dot reports -1; argument positions include it, so the fourth argument of a create is "#5". With
// radius 5, the hitTest points lie about 4.2 and 5.7 from the origin, one on either side.
TEST_F(UiBindings, OverloadsDefaultsAndTheirTexts) {
    const struct {
        // One chunk of Lua; only its first result is kept.
        const char* code;
        std::string result;  // the result, or "error: " and the message raised
        // An empty list does not claim that the row logs nothing.
        std::vector<std::string> logged;  // the messages logged, exactly; none: not looked at
    } cases[] = {
        // Joystick.create: (2), (3), (0).
        {"local j = ccui.Joystick:create(BG, THUMB) return tolua.type(j) .. ' ' .. j:getContentSize().width",
         "ccui.Joystick 200", {}},
        {"return ccui.Joystick:create('bind_frame', 'bind_frame', 1):getContentSize().width", "50", {}},
        {"return ccui.Joystick:create():getContentSize().width", "0", {}},
        {"return ccui.Joystick:create(BG)", "nil", {"create has wrong number of arguments: 1, was expecting 0"}},
        {"return ccui.Joystick.create()", notClass("lua_ui_extensions_Joystick_create", "[no object]"), {}},
        // Defaulted loaders.
        {"local j = ccui.Joystick:create() j:loadBgTextures(BG) return j:getContentSize().width", "200", {}},
        {"local j = ccui.Joystick:create() j:loadBgTextures('bind_frame', 1) return j:getContentSize().width", "50", {}},
        {"local j = ccui.Joystick:create() j:loadTextures(BG) return j:getContentSize().width", "0",
         {"loadTextures has wrong number of arguments: 1, was expecting 2 \n"}},
        {"local j = ccui.Joystick:create() j:loadBgTextures(BG, 1, 2) return j:getContentSize().width", "0",
         {"loadBgTextures has wrong number of arguments: 3, was expecting 1 \n"}},
        {"local j = ccui.Joystick:create() j:loadTextures(BG, THUMB, 0) j:setRadius(5) "
         "return tostring(j:hitTest({x = 3, y = 3})) .. ' ' .. tostring(j:hitTest({x = 4, y = 4}))",
         "true false", {}},
        {"local j = ccui.Joystick:create(BG, THUMB) local t = cc.Touch:new() t:setTouchInfo(0, 100, 100) "
         "j:setPosition(t:getLocation()) return tostring(j:onTouchBegan(t, nil))",
         "true", {}},
        {"local j = ccui.Joystick:create(BG, THUMB) local r = j:onTouchBegan(cc.Touch:new()) return tostring(r)", "nil",
         {"onTouchBegan has wrong number of arguments: 1, was expecting 2 \n"}},
        {"return ccui.Joystick.hitTest(ccui.Widget:create(), {x = 0, y = 0})",
         invalidSelf("lua_ui_extensions_Joystick_hitTest", "ccui.Widget", "ccui.Joystick"), {}},
        // ToggleButton.create: (1), (2), (3), (4), (0).
        {"return tolua.type(ccui.ToggleButton:create(BG))", "ccui.ToggleButton", {}},
        {"return ccui.ToggleButton:create('bind_frame', 'bind_frame', 'bind_frame', 1):getContentSize().width", "50", {}},
        // A failed conversion at a count that has a form ends in the count's text.
        {"return ccui.ToggleButton:create(BG, BG, BG, 'x')", "nil",
         {"error:\n     argument #5 is 'string'; 'number' expected.\n",
          "create has wrong number of arguments: 4, was expecting 0"}},
        {"local b = ccui.ToggleButton:create() b:setChecked(true) return tolua.type(b)", "ccui.ToggleButton", {}},
        // TextFieldEx.create: (3), (0).
        {"local f = ccui.TextFieldEx:create('p', 'DejaVu Sans', 20) "
         "return f:getPlaceHolder() .. '|' .. f:getFontName() .. '|' .. f:getFontSize()",
         "p|DejaVu Sans|20", {}},
        {"return ccui.TextFieldEx:create('p', 'DejaVu Sans')", "nil",
         {"create has wrong number of arguments: 2, was expecting 0"}},
        {"local f = ccui.TextFieldEx:create() f:setColor({r = 1, g = 2, b = 3}) f:loadBgTexture(BG) "
         "f:loadBgTexture(BG, 0) return 'ok'",
         "ok", {}},
        // The single-form statics' own text, and the constructors'.
        {"return ccui.LoadingBarEx:create(1)", "nil", {"create has wrong number of arguments: 1, was expecting 0\n "}},
        {"return ccui.RichTextEx:create(1)", "nil", {"create has wrong number of arguments: 1, was expecting 0\n "}},
        {"return ccui.Joystick:new(1)", "nil", {"Joystick has wrong number of arguments: 1, was expecting 0 \n"}},
        {"return ccui.ToggleButton.new()", "nil",
         {"ToggleButton has wrong number of arguments: -1, was expecting 0 \n"}},
        // The class-name map: a cast to the bare class name goes to the ccui type.
        {"return tolua.type(tolua.cast(ccui.Widget:create(), 'ToggleButton'))", "ccui.ToggleButton",
         {"Cast name ToggleButton doesn't include modular name which it belongs to,please add the modular name"}},
        // The ui module's additions.
        {"local b = ccui.Button:create(BG) local before = tostring(b:getLabel()) b:setTitleText('t') "
         "return before .. ' ' .. tolua.type(b:getLabel()) .. ' ' .. b:getLabel():getString()",
         "nil cc.Label t", {}},
        {"ccui.Widget:create():setEventIsToParent(false) return 'ok'", "ok", {}},
        {"return ccui.Widget.setEventIsToParent(ccui.RichElementText:create(1, {r = 0, g = 0, b = 0}, 255, 'a', 'f', 1), true)",
         invalidSelf("lua_cocos2dx_ui_Widget_setEventIsToParent", "ccui.RichElementText", "ccui.Widget"), {}},
        {"local r = ccui.RichTextEx:create() r:ignoreContentAdaptWithSize(false) r:setContentSize({width = 400, height = 50}) "
         "r:setLimitMaxLine(1) r:enableOutline({r = 1, g = 2, b = 3, a = 4}, 1) "
         "r:pushBackElement(ccui.RichElementText:create(1, {r = 0, g = 0, b = 0}, 255, 'a\\nb', 'DejaVu Sans', 20)) "
         "r:pushBackElement(ccui.RichElementCustomNode:create(2, {r = 0, g = 0, b = 0}, 255, cc.Node:create())) "
         "r:insertElement(ccui.RichElementImage:create(3, {r = 0, g = 0, b = 0}, 255, BG), 0) "
         "r:removeElement(0) r:formatText() r:removeAllElements() r:formatText() return tolua.type(r)",
         "ccui.RichTextEx", {}},
    };
    for (const auto& c : cases) {
        // Names the chunk in a failure, since the rows share the same checks.
        SCOPED_TRACE(c.code);
        // Made before the chunk runs, once per row. The file name is the same for all rows of the
        // test, but the file is removed at both ends of the capture's life, so a row sees only its
        // own messages.
        testsupport::LogCapture log;
        const std::string r = run(c.code);
        EXPECT_EQ(r, c.result);
        if (!c.logged.empty()) {
            // Compares the whole list, so an additional message fails the row as well as a missing
            // one.
            EXPECT_EQ(loggedMessages(log.text()), c.logged);
        }
        // Destroys the row's autoreleased objects before the next row. The log has been read by
        // then, so anything logged by their destruction does not count.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// Every method binding of the five tables raises its own text for a nil
// receiver and for an object that is gone, before it looks at a count.
TEST_F(UiBindings, NullReceiversRaiseTheBindingsOwnText) {
    // A method added to one of these tables needs its name added here to be covered; the expected
    // text is built from the names.
    const struct {
        const char* table;
        // A Lua expression for a live object. It must leave the object to the autorelease pool
        // alone, or drain would not destroy it.
        const char* make;
        std::vector<const char*> methods;
    } classes[] = {
        {"Joystick", "ccui.Joystick:create(BG, THUMB)",
         {"moveJoystick", "setEventInterval", "onTouchEnded", "onTouchMoved", "loadBgTextures", "startExecuteUpdate",
          "onTouchCancelled", "onTouchBegan", "hitTest", "loadJoystickTextures", "stopExecuteUpdate", "loadTextures",
          "setRadius", "onExecuteEventUpdate"}},
        {"LoadingBarEx", "ccui.LoadingBarEx:create()", {"loadBgTexture"}},
        {"RichTextEx", "ccui.RichTextEx:create()", {"removeAllElements"}},
        {"TextFieldEx", "ccui.TextFieldEx:create()", {"loadBgTexture", "setColor"}},
        {"ToggleButton", "ccui.ToggleButton:create(BG)", {"setChecked"}},
    };
    for (const auto& c : classes) {
        for (const char* m : c.methods) {
            SCOPED_TRACE(std::string(c.table) + "." + m);
            // For example lua_ui_extensions_Joystick_setRadius.
            const std::string binding = std::string("lua_ui_extensions_") + c.table + "_" + m;
            // Called with a dot, so that nil itself takes the receiver's place.
            EXPECT_EQ(run(std::string("ccui.") + c.table + "." + m + "(nil)"), nullSelf(binding));
            // drain destroys the object while o still refers to it. The call passes no arguments
            // even where the method needs some, so a count checked first would log its own text
            // and raise nothing, and the comparison would fail.
            EXPECT_EQ(run(std::string("local o = ") + c.make + " drain() o:" + m + "()"), nullSelf(binding));
        }
    }
}

// The check is that the chunk reaches its return: an error raised on the way would come back as
// "error: ..." in place of the type names. A wrong argument count is merely logged and would not
// show here, so the calls have to be kept in step with the bindings.
TEST_F(UiBindings, ObjectsMadeByNewSurviveEveryBoundMethod) {
    // The order matters. The joystick is moved and touched before a picture is loaded, and the
    // rich text is formatted before it has an element, so those calls meet the objects as new()
    // left them.
    const char* code = R"(
        local t = cc.Touch:new() t:setTouchInfo(0, 1, 1)
        local j = ccui.Joystick:new()
        j:moveJoystick({x = 5, y = 5}, true) j:setEventInterval(0.1) j:onTouchMoved(t, nil) j:onTouchEnded(t, nil)
        j:loadBgTextures(BG) j:startExecuteUpdate() j:onTouchCancelled(t, nil) j:onTouchBegan(t, nil)
        j:hitTest({x = 0, y = 0}) j:loadJoystickTextures(THUMB) j:stopExecuteUpdate() j:loadTextures(BG, THUMB)
        j:setRadius(3) j:onExecuteEventUpdate(0.5) j:addEventListener(function() end)
        local l = ccui.LoadingBarEx:new() l:loadBgTexture(BG) l:loadBgTexture(BG, 1) l:setPercent(5)
        l:loadTexture(BG) l:setContentSize({width = 3, height = 3})
        local r = ccui.RichTextEx:new() r:removeAllElements() r:formatText()
        r:pushBackElement(ccui.RichElementText:create(1, {r = 0, g = 0, b = 0}, 255, 'a', 'DejaVu Sans', 20))
        r:setLimitMaxLine(1) r:enableOutline({r = 1, g = 2, b = 3, a = 4}, 1) r:ignoreContentAdaptWithSize(false)
        r:formatText()
        local f = ccui.TextFieldEx:new() f:loadBgTexture(BG) f:setColor({r = 1, g = 2, b = 3})
        f:setPlaceHolder('p') f:setString('s') f:setFontName('x') f:setFontSize(3)
        local b = ccui.ToggleButton:new() b:setChecked(true) b:setChecked(false) b:loadTextures(BG, BG, BG)
        b:setTitleText('t') b:getLabel() b:setEventIsToParent(false) b:setEnabled(false)
        return tolua.type(j) .. tolua.type(l) .. tolua.type(r) .. tolua.type(f) .. tolua.type(b)
    )";
    // The five type names are joined without a separator, in the order the objects were made.
    EXPECT_EQ(run(code), "ccui.Joystickccui.LoadingBarExccui.RichTextExccui.TextFieldExccui.ToggleButton");
}

// Follows one joystick through replacing its listener, sending events, refused calls and its end,
// counting the functions kept in the Lua registry along the way.
TEST_F(UiBindings, TheJoysticksListenerIsReplacedAndLetGoWithTheJoystick) {
    // Handlers may be registered already, so the checks below compare against this count and not
    // against zero.
    const int before = handlersHeld();
    // J and heard are globals because later chunks use them. The retain keeps the joystick alive
    // apart from the autorelease pool until the release near the end.
    run("J = ccui.Joystick:create(BG, THUMB) J:retain() heard = {} "
        "J:addEventListener(function() heard[#heard + 1] = 'first' end) "
        "J:addEventListener(function(sender, kind, dx, dy) "
        "  heard[#heard + 1] = tolua.type(sender) .. ' ' .. kind .. ' ' .. dx .. ' ' .. dy end)");
    EXPECT_EQ(handlersHeld(), before + 1) << "the first handler is released when replaced";
    // The joystick is placed from the touch's converted location, so the result does not depend on
    // the view's height. The touch lies 30 to the right of it at the same height, which gives "0
    // 30 0"; stopExecuteUpdate then sends "2 0 0". Nothing says "first", so the replaced listener
    // was not called.
    EXPECT_EQ(run("local t = cc.Touch:new() t:setTouchInfo(0, 130, 100) local p = t:getLocation() "
                  "J:setPosition({x = p.x - 30, y = p.y}) J:onTouchBegan(t, nil) "
                  "J:stopExecuteUpdate() return table.concat(heard, ',')"),
              "ccui.Joystick 0 30 0,ccui.Joystick 2 0 0");
    // The texts of the hand-written binding.
    testsupport::LogCapture log;
    // An argument of the wrong type raises an error. Only the binding's name is looked for, and it
    // starts with lua_cocos2dx_, unlike the names in the tables above.
    EXPECT_NE(run("J:addEventListener(1)").find("lua_cocos2dx_Joystick_addEventListener"),
              std::string::npos);
    // A wrong count raises nothing, so the text is looked for in the log and the result is
    // ignored.
    run("J:addEventListener()");
    EXPECT_NE(log.text().find("'addEventListener' function of Joystick has wrong number of arguments: 0, was expecting 1"),
              std::string::npos);
    // Here the function is valid and the receiver is not.
    EXPECT_NE(run("ccui.Joystick.addEventListener(cc.Node:create(), function() end)")
                  .find("lua_cocos2dx_Joystick_addEventListener"),
              std::string::npos);
    // The three refused calls neither dropped the joystick's handler nor kept a new function.
    EXPECT_EQ(handlersHeld(), before + 1);
    // Undoes the retain made above. Setting J to nil only drops the Lua reference; the pool's own
    // hold on the joystick ends with the clear on the next line.
    run("J:release() J = nil");
    PoolManager::getInstance()->getCurrentPool()->clear();
    // No Lua garbage collection is run before this count, so the handler has to leave the registry
    // through the joystick's destruction.
    EXPECT_EQ(handlersHeld(), before) << "the handler goes with its joystick";
}

}  // namespace
