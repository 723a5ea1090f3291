-- The program in a real window, pressed by the X server's own mouse events
-- (xdotool): a joystick whose ENDED listener removes it, a rich text laid out
-- again after a script took its children, and a scroll view released past an
-- edge after a timed scroll all leave the program running; asked on every
-- frame to end, it ends on the next tick with one call of the stop handler.
local W, H = 480, 320
local TITLE = "dorv window mouse case"
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect(TITLE, { x = 0, y = 0, width = W, height = H }))
print("window", d:getOpenGLView() ~= nil)
local scene = AdapterToLua:GetGameScene()
local adapter = AdapterToLua:getInstance()

-- Mouse steps at design points (y up) of this window, through the X server.
local function xdo(commands)
    local ok = os.execute("xdotool search --sync --name '^" .. TITLE .. "$' " .. commands .. " >/dev/null 2>&1")
    if ok ~= 0 and ok ~= true then print("xdotool failed: " .. commands) end
end
local function at(x, y) return string.format("mousemove --window %%1 %d %d", x, H - y) end

local clock = 0
local co = coroutine.create(function()
    local function frames(n) for _ = 1, n do coroutine.yield() end end
    local function seconds(s)
        local until_ = clock + s
        repeat coroutine.yield() until clock >= until_
    end

    -- The joystick: pressed, held, released; its ENDED listener removes it.
    local events = {}
    local joystick = ccui.Joystick:create("img/bg.png", "img/thumb.png")
    joystick:setPosition(100, 160)
    joystick:addEventListener(function(sender, kind)
        events[#events + 1] = kind
        if kind == 2 then sender:removeFromParent() end
    end)
    scene:addChildToRenderGroup(joystick, GRQ_UI)
    frames(3)
    local before = AdapterToLua:getRefCount()
    xdo(at(100, 160) .. " mousedown 1")
    seconds(0.2)
    xdo(at(120, 160) .. " mouseup 1")
    seconds(0.3)
    print("joystick", events[1], events[#events], AdapterToLua:getRefCount() < before)

    -- A rich text whose children a script took away, laid out and drawn again.
    local rich = ccui.RichText:create()
    rich:ignoreContentAdaptWithSize(false)
    rich:setContentSize({ width = 200, height = 60 })
    rich:setPosition(300, 260)
    rich:pushBackElement(ccui.RichElementText:create(1, { r = 255, g = 255, b = 255 }, 255, "rich text",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20))
    scene:addChildToRenderGroup(rich, GRQ_UI)
    frames(2)
    rich:removeAllChildren()
    rich:formatText()
    frames(3)
    rich:pushBackElement(ccui.RichElementText:create(2, { r = 255, g = 0, b = 0 }, 255, "again",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20))
    frames(3)
    print("rich text", rich:getParent() ~= nil)

    -- A vertical scroll view after a timed scroll: dragged past its top,
    -- rested, released; it comes back to that edge, not to the old target.
    local scroll = XScrollView:create(1)
    scroll:setContentSize({ width = 200, height = 100 })
    scroll:setInnerContainerSize({ width = 200, height = 300 })
    scroll:setBounceEnabled(true)
    scroll:setPosition(250, 40)
    scene:addChildToRenderGroup(scroll, GRQ_UI)
    frames(2)
    scroll:scrollToPercentVertical(50, 0.1, false)
    seconds(0.4)
    local middle = scroll:getInnerPosition().y
    xdo(at(350, 60) .. " mousedown 1")
    for y = 70, 200, 10 do
        xdo(at(350, y))
        frames(1)
    end
    seconds(0.3)  -- rested past the edge
    xdo(at(350, 200) .. " mouseup 1")
    seconds(1.0)
    print("scroll", middle, scroll:getInnerPosition().y)
end)

local stops = 0
adapter:setStopHandler(function()
    stops = stops + 1
    print("stop handler", stops)
end)
local done = false
adapter:setUpdateHandler(function(dt)
    clock = clock + dt
    if not done then
        local ok, err = coroutine.resume(co)
        if not ok then print("case failed: " .. tostring(err)) end
        done = coroutine.status(co) == "dead"
    end
    -- What a script's "if done then ... end" does: asks on every frame.
    if done then AdapterToLua:endGame(false) end
end)
