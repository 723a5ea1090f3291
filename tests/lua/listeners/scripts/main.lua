-- The listeners a script can only hear through real touches, each fired
-- through the console's touches with the values it passes, and checked by
-- what the widget does: both joysticks clamp the thumb to their radius and
-- repeat at their interval, the long touch waits half a second, the edit box
-- reports the input box's steps, and the toggle button shows its new state.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("listeners", { x = 0, y = 0, width = 480, height = 320 }))
-- Frames of 1/64 s: times and intervals below add up exactly in floats.
local DT = 1 / 64
d:setAnimationInterval(DT)
local scene = AdapterToLua:GetGameScene()
local consoleClient = require("support/console")
local hooks = require("testhooks")
local json = require("cjson")

local failures = 0
local function check(name, ok, ...)
    if not ok then failures = failures + 1 end
    print(string.format("%s %s", ok and "ok" or "FAILED", name), ...)
end

local function place(w, x, y)
    w:setPosition(x, y)
    scene:addChildToRenderGroup(w, GRQ_UI)
    return w
end

local function near(a, b) return math.abs(a - b) < 1e-3 end
local function length(e) return math.sqrt(e.dx * e.dx + e.dy * e.dy) end

-- A joystick listener that keeps every event with its argument count.
local function joystickEvents(joystick, add)
    local heard = {}
    joystick[add](joystick, function(...)
        local sender, event, dx, dy = ...
        heard[#heard + 1] = { n = select("#", ...), sender = tolua.type(sender), event = event, dx = dx, dy = dy }
    end)
    return heard
end

local function count(events, event)
    local n = 0
    for _, e in ipairs(events) do if e.event == event then n = n + 1 end end
    return n
end

local function clear(t) for k in pairs(t) do t[k] = nil end end

local recordLines = require("support/record").lines

-- The texture keys the frame record last drew, in the newest whole frame.
local function drawnTextures()
    local frames = {}
    for line in recordLines() do
        local e = json.decode(line)
        if e.type == "command" then
            frames[e.frame] = frames[e.frame] or {}
            frames[e.frame][e.textureKey:match("[^/]*$")] = true
        end
    end
    local last = 0
    for n in pairs(frames) do last = math.max(last, n) end
    return frames[last - 1] or {}
end

local co = coroutine.create(function()
    local function frames(n) for _ = 1, n do coroutine.yield() end end
    local console = consoleClient.connect()
    check("console", console ~= nil)
    -- The console answers a touch once the main thread has queued its
    -- frames, so the driver keeps the frames running meanwhile.
    local function prompt() consoleClient.waitPrompt(console) end
    prompt()
    local function touch(line, settle)
        console:send(line .. "\n")
        prompt()
        frames(settle)
    end
    local function hold(x, y, held) touch(string.format("touch swipe %d %d %d %d %d", x, y, x, y, held), held + 4) end

    -- xui.XJoystick: the background 64 wide gives radius 32; a touch is
    -- claimed on the square, so its corner lies beyond the radius.
    local xj = place(XJoystick:create("joy_bg.png", "joy_thumb.png", false), 100, 100)
    local heard = joystickEvents(xj, "addJoystickEventListener")
    frames(2)
    touch("touch tap 128 128", 3)
    local began, ended = heard[1], heard[#heard]
    check("XJoystick began", began and began.n == 4 and began.sender == "xui.XJoystick" and began.event == 0
          and near(length(began), 32) and near(began.dx, began.dy), began and began.dx, began and began.dy)
    check("XJoystick ended", ended and ended.event == 2 and ended.dx == began.dx and ended.dy == began.dy)
    clear(heard)
    xj:setRadius(10)
    touch("touch tap 120 100", 3)
    check("XJoystick radius", heard[1] and near(heard[1].dx, 10) and near(heard[1].dy, 0), heard[1] and heard[1].dx)
    -- The same hold at interval 0 (every frame) and at 16 frames.
    clear(heard)
    hold(100, 100, 64)
    local everyFrame = count(heard, 1)
    clear(heard)
    xj:setEventInterval(16 * DT)
    hold(100, 100, 64)
    local spaced = count(heard, 1)
    check("XJoystick interval", everyFrame > 48 and spaced == math.floor(everyFrame / 16), everyFrame, spaced)
    xj:removeFromParent()

    -- ccui.Joystick: a touch is claimed inside the radius only; a drag
    -- beyond it holds the thumb on the circle; the end reports no offset.
    local cj = place(ccui.Joystick:create("joy_bg.png", "joy_thumb.png", 0), 300, 100)
    heard = joystickEvents(cj, "addEventListener")
    frames(2)
    touch("touch tap 328 128", 3)
    check("Joystick corner not taken", #heard == 0, #heard)
    touch("touch swipe 305 100 380 100 5", 12)
    began, ended = heard[1], heard[#heard]
    local last = heard[#heard - 1]
    check("Joystick began", began and began.n == 4 and began.sender == "ccui.Joystick" and began.event == 0
          and near(began.dx, 5) and near(began.dy, 0), began and began.dx)
    check("Joystick clamped", last and last.event == 1 and near(last.dx, 32) and near(last.dy, 0), last and last.dx)
    check("Joystick ended", ended and ended.event == 2 and ended.dx == 0 and ended.dy == 0)
    clear(heard)
    hold(300, 100, 64)
    everyFrame = count(heard, 1)
    clear(heard)
    cj:setEventInterval(16 * DT)
    hold(300, 100, 64)
    spaced = count(heard, 1)
    check("Joystick interval", everyFrame > 48 and spaced == math.floor(everyFrame / 16), everyFrame, spaced)
    cj:removeFromParent()

    -- Long touch: nothing before half a second, then every tenth of one
    -- with the time held so far.
    local button = place(XButton:create("xui_red.png", "xui_green.png", "", false), 100, 250)
    local held = {}
    button:addLongTouchEventListener(function(...)
        local sender, seconds = ...
        held[#held + 1] = { n = select("#", ...), sender = tolua.type(sender), seconds = seconds }
    end)
    frames(2)
    hold(100, 250, 28)
    check("long touch short", #held == 0, #held)
    hold(100, 250, 64)
    local spacing = true
    for i = 2, #held do
        spacing = spacing and held[i].seconds - held[i - 1].seconds > 0.1 - DT - 1e-6
            and held[i].seconds - held[i - 1].seconds < 0.1 + DT + 1e-6
    end
    check("long touch", #held >= 4 and held[1].n == 2 and held[1].sender == "xui.XButton"
          and held[1].seconds >= 0.5 and held[1].seconds < 0.6 + DT and spacing, #held, held[1] and held[1].seconds)
    button:removeFromParent()

    -- The edit box: the tap opens the input box, which the test host answers.
    local edit = place(XEditBox:create({ width = 120, height = 30 }, "xui_red.png",
                                       { x = 0, y = 0, width = 0, height = 0 }, false), 300, 250)
    local events, answer = {}, nil
    edit:addEditBoxEventListener(function(...)
        local sender, event = ...
        events[#events + 1] = select("#", ...) .. ":" .. tolua.type(sender) .. ":" .. event
    end)
    hooks.answerInputBox(function(title, prompt, text) return answer[1], answer[2] end)
    frames(2)
    answer = { 1, "typed" }
    touch("touch tap 300 250", 3)
    check("edit box typed", table.concat(events, ",") == "2:xui.XEditBox:4,2:xui.XEditBox:5,2:xui.XEditBox:6"
          and edit:getText() == "typed", table.concat(events, ","), edit:getText())
    clear(events)
    answer = { 0, "dropped" }
    touch("touch tap 300 250", 3)
    check("edit box cancelled", table.concat(events, ",") == "2:xui.XEditBox:4,2:xui.XEditBox:6"
          and edit:getText() == "typed", table.concat(events, ","), edit:getText())
    clear(events)
    touch("touch swipe 300 250 300 150 4", 8)
    check("edit box left", #events == 0, #events)
    edit:removeFromParent()

    -- The toggle button: each tap released on it flips its state before its
    -- listeners run, and its look shows the state: the pressed image while
    -- checked; a touch that leaves it first flips nothing.
    local toggle = place(ccui.ToggleButton:create("xui_red.png", "xui_green.png", "", 0), 240, 160)
    frames(3)
    local looks = {}
    local function look()
        local drawn = drawnTextures()
        looks[#looks + 1] = (drawn["xui_green.png"] and "pressed" or "") .. (drawn["xui_red.png"] and "normal" or "")
    end
    look()
    touch("touch tap 240 160", 3)
    look()
    touch("touch tap 240 160", 3)
    look()
    touch("touch swipe 240 160 240 60 4", 8)
    look()
    toggle:setChecked(true)
    frames(3)
    look()
    check("toggle looks", table.concat(looks, ",") == "normal,pressed,normal,normal,pressed", table.concat(looks, ","))
    toggle:removeFromParent()
    console:close()
end)

local ended = false
AdapterToLua:getInstance():setUpdateHandler(function()
    if ended then return end
    local ok, err = coroutine.resume(co)
    if not ok then check("driver", false, err) end
    if not ok or coroutine.status(co) == "dead" then
        print(string.format("listeners done, %d failures", failures))
        ended = true
        AdapterToLua:endGame(false)
    end
end)
