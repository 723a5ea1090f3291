-- The ccui widgets from a script: the game's five extensions on a running
-- scene, the joystick driven by touches over frames, and the ui module's
-- added methods.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("ui", {x = 0, y = 0, width = 200, height = 160}))
local scene = cc.Scene:create()
d:replaceScene(scene)

local functions = debug.getregistry()["toluafix_refid_function_mapping"]
local function count()
    local n = 0
    for _ in pairs(functions) do n = n + 1 end
    return n
end

local j = ccui.Joystick:create("img/bg.png", "img/thumb.png")
print("joystick", tolua.type(j), j:getContentSize().width)
scene:addChild(j)
local before = count()
j:addEventListener(function() print("replaced listener must not run") end)
j:addEventListener(function(sender, kind, dx, dy)
    if kind ~= 1 then print(string.format("event %s %d %d %d", tolua.type(sender), kind, dx, dy)) end
    holding = (holding or 0) + (kind == 1 and 1 or 0)
end)
print("handlers held " .. (count() - before))

local t = cc.Touch:new()
t:retain()
t:setTouchInfo(0, 100, 80)
local centre = t:getLocation()
j:setPosition(centre)
t:setTouchInfo(0, 100 + 30, 80)

local b = ccui.ToggleButton:create("img/btn.png", "img/btn_on.png")
b:setChecked(true)
b:setTitleText("go")
b:setEventIsToParent(false)
print("toggle", tolua.type(b), tolua.type(b:getLabel()), b:getLabel():getString())
local bar = ccui.LoadingBarEx:create()
bar:loadBgTexture("img/btn.png")
local field = ccui.TextFieldEx:create("name", "DejaVu Sans", 18)
field:setColor({r = 255, g = 0, b = 0})
field:loadBgTexture("img/btn.png", 0)
local rich = ccui.RichTextEx:create()
rich:pushBackElement(ccui.RichElementText:create(1, {r = 255, g = 255, b = 255}, 255, "hi", "DejaVu Sans", 18))
rich:setLimitMaxLine(2)
rich:formatText()
rich:removeAllElements()
print("others", tolua.type(bar), tolua.type(field), field:getPlaceHolder(), tolua.type(rich))
local wrong = ccui.ToggleButton:create("a", "b", "c", "x")
print("wrong", tostring(wrong))

AdapterToLua:getInstance():setUpdateHandler(function()
    frames = (frames or 0) + 1
    if frames == 1 then
        print("began", tostring(j:onTouchBegan(t, nil)))
    elseif frames == 3 then
        t:setTouchInfo(0, 100 + 80, 80)  -- beyond the rim: clamped to 50
        j:onTouchMoved(t, nil)
        local px, py = j:getChildByTag(0):getPosition()
        print("dragged", px - 50, py - 50)
    elseif frames == 6 then
        print("holding", holding > 0)
        j:onTouchEnded(t, nil)
        local px, py = j:getChildByTag(0):getPosition()
        print("gliding", px ~= j:getContentSize().width / 2)
    elseif frames == 30 then
        local px, py = j:getChildByTag(0):getPosition()
        print("home", px - 50, py - 50)
        AdapterToLua:endGame()
    end
end)
