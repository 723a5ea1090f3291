-- The widget library from a script: class tables and types, the binding
-- texts, listeners heard through touches typed into the program's console,
-- the utilities, and the handler registry after many widgets.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("x", {x = 0, y = 0, width = 480, height = 320}))
local root = AdapterToLua:GetGameScene()

print("globals", type(XWidget), type(XImage), type(XScale9Sprite), type(XButton), type(XCheckBox),
    type(XCommon), xui == nil)

local function err(f, ...)
    local ok, e = pcall(f, ...)
    return (tostring(e):gsub("\n", "|"))
end

-- Types: every value arrives as its own class.
local b = XButton:create("xui_red.png", "xui_green.png", "", false)
local image = b:getNormalImage()
print("types", tolua.type(b), tolua.type(image), tolua.type(image:getWidgetParent()), b:getDescription(),
    image:getDescription(), tolua.type(image:getRenderer()), b:getSelectedImage() ~= nil, b:getDisabledImage())
local nine = XScale9Sprite:create({x = 10, y = 5, width = 40, height = 20}, "xui_red.png")
print("nine", tolua.type(nine), nine:getDescription(), nine:getCapInsets().width, nine:getTextureRect().width)
local box = XCheckBox:create("xui_red.png", "xui_green.png", false)
print("box", tolua.type(box), box:isSelected(), tolua.type(XCommon:getInstance()))

-- Generated texts.
print("null", err(XWidget.isEnabled, nil))
print("invalid", err(XWidget.isEnabled, 5))
print("static", err(XCommon.utf8CharCount))
print("method on table", err(XCommon.isTtfFont, XCommon, "x"))
b:setContentWH(1)
XButton:create("a", "b", "c", 0)
XButton:create9Sprite()
XCheckBox:create("a", "b", "c", "d")
XImage:create("a", true, 3)
XScale9Sprite:create("a", "b")
XScale9Sprite:new(1)
XCommon:getHighPrecisionTime(1)
image:loadTexture("xui_red.png", 0)
print("rect", image:getTextureRect().width, XImage:create9Sprite():getTextureRect().width)

-- Overloads in their order, defaults, and what the natives refuse.
local r0 = {x = 0, y = 0, width = 0, height = 0}
local byInsets = XScale9Sprite:create({x = 20, y = 5, width = 20, height = 20}, "xui_red.png")
byInsets:setInsetRight(10)
print("overloads", tolua.type(byInsets), byInsets:getCapInsets().width,
    XScale9Sprite:createWithSpriteFrameName("no_frame"), XScale9Sprite:createWithSpriteFrame(nil),
    XScale9Sprite:new():initWithTexture(nil, r0, r0), XScale9Sprite:new():updateWithTexture(nil, r0, r0, false))
local five = XButton:create("xui_red.png", 5)
print("number as name", tolua.type(five), five:getSelectedImage():getRenderer())
XCheckBox:create("a", "b", 1)
b:setTitle("a", {r = 1, g = 2, b = 3}, 12)
local plain = cc.Node:create()
local lone = XImage:create()
plain:addChild(lone)
lone:setHittedScale(1.5)
print("misc", lone:getRenderer(), lone:getWidgetParent(), lone:getParent() ~= nil, lone:getHittedScale(),
    b:getTitleText(), b:getTitleFontSize())

-- Hand-written texts.
local f = function() end
b:addTouchEventListener(f, f)
print("not function", err(b.addTouchEventListener, b, "x"))
print("class type", err(XWidget.addClickEventListener, 5, f))
print("self", err(XWidget.addLongTouchEventListener, nil, f))

-- Utilities, both ways in.
local zh = "\228\184\173"
print("utf8", XCommon:utf8CharCount("a" .. zh), XCommon:utf8FontCount("a" .. zh),
    XCommon:utf8TruncateByByteCount("a" .. zh, 2), XCommon:utf8TruncateByCharCount("a" .. zh, 1),
    XCommon:utf8TruncateByFontCount(zh .. zh, 3) == zh, AdapterToLua:utf8CharCount(zh .. zh),
    AdapterToLua:utf8FontCount(zh), AdapterToLua:utf8TruncateByByteCount("ab", 1),
    AdapterToLua:utf8TruncateByFontCount("abc", 2), XCommon:getInstance():isTtfFont("xui_red.png"))
-- Grey shows in the program a node is drawn with (the frame record's).
local sprite = XCommon:createSprite("xui_red.png", true)
AdapterToLua:makeGray(sprite, true)
AdapterToLua:makeGray(nil, true)
local back = XCommon:createSprite("xui_red.png", true)
XCommon:makeGrey(back, true)
XCommon:makeGrey(back, false)
XCommon:makeGrey(image, false)
for name, node in pairs({grey = sprite, back = back}) do
    node:setName(name)
    node:setPosition(400, 250)
    root:addChildToRenderGroup(node, GRQ_UI)
end
print("grey", tolua.type(sprite), XCommon:getHighPrecisionTime() > 0)
local json = require("cjson")
local recordLines = require("support/record").lines
local function drawnPrograms()
    local programs = {}
    for line in recordLines() do
        local e = json.decode(line)
        if e.type == "command" and e.node.name ~= "" then programs[e.node.name] = e.programName end
    end
    return programs
end

-- The handler registry: every installed listener function stays held, a
-- replaced one too, until its widget goes.
local functions = debug.getregistry()["toluafix_refid_function_mapping"]
local function count()
    local n = 0
    for _ in pairs(functions) do n = n + 1 end
    return n
end
local start = count()
for i = 1, 1000 do
    local w = XButton:create()
    w:addTouchEventListener(f)
    w:addClickEventListener(f)
    w:addClickEventListener(function() end)
    w:addLongTouchEventListener(f)
    if i == 1 then print("held by one widget", count() - start) end
end
print("held by the widgets", count() - start)

-- The pressed button: listeners hear touches typed into the console.
b:setPosition(100, 100)
root:addChildToRenderGroup(b, GRQ_UI)
box:setPosition(300, 100)
root:addChildToRenderGroup(box, GRQ_UI)
b:addTouchEventListener(function(sender, event, touch)
    print("touch", tolua.type(sender), event, tolua.type(touch), b:isHitted(), b:getSelectedImage():isVisible())
end)
b:addClickEventListener(function(sender) print("click", tolua.type(sender), select("#", sender)) end)
local boxClicked = false
box:addClickEventListener(function(sender)
    print("box click", tolua.type(sender), sender:isSelected())
    boxClicked = true
end)

local socket = require("socket")
local client = require("support/console").connectOrEnd()
if not client then return end
local lines = {"touch tap 100 100", "touch swipe 100 100 300 300 2", "touch tap 300 100"}
client:send(table.concat(lines, "\n") .. "\n")

local frames, settled = 0, nil
-- The console's thread hands the touches over when it has read them: the
-- frames run until the last one was heard, bounded in time.
local deadline = socket.gettime() + 10
d:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    client:receive("*a")
    -- The widgets of the loop went with the first frame's pool: what is
    -- left is the frame function and the listeners of the two on screen.
    if frames == 2 then settled = count() end
    if frames == 3 then
        local drawn = drawnPrograms()
        print("grey drawn", drawn.grey, drawn.back)
    end
    if frames > 2 and (boxClicked or socket.gettime() > deadline) then
        print("registry back to start", settled - start, count() - settled)
        client:close()
        AdapterToLua:endGame()
    end
end, 0, false)
