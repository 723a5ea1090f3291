-- A widget's touch listener that releases its own widget, tapped through the
-- console: releases beyond the script's own retains are refused while the
-- render group and the dispatch hold the widget, so nothing is freed under
-- them, and a widget the listener also removes is freed once, afterwards.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 400, height = 200}))
local root = AdapterToLua:GetGameScene()

local heard = {}
local function widget(name, x, listener)
    local w = XLayout:create()
    w:setContentSize({width = 80, height = 80})
    w:setPosition(x, 100)
    w:setTouchEnabled(true)
    w:addTouchEventListener(function(s, e)
        if e == 0 then
            listener(s)
            heard[name] = true
        end
    end)
    root:addChildToRenderGroup(w, GRQ_UI)
    return w
end

-- One release too many.
local once = widget("once", 60, function(s) s:release() end)
-- Two too many, then out of its group: the group's reference goes, the
-- dispatch's is the last.
local gone = widget("gone", 200, function(s)
    s:release()
    s:release()
    s:removeFromParent()
end)
-- The script's own retain goes back; the release after it is refused.
local own = widget("own", 340, function(s)
    s:release()
    s:release()
end)
own:retain()

local socket = require("socket")
local client = require("support/console").connectOrEnd()
if not client then return end

local frames, after, done = 0, nil, false
local deadline = socket.gettime() + 10
AdapterToLua:getInstance():setUpdateHandler(function()
    frames = frames + 1
    client:receive("*a")
    -- Made a frame before the taps, so the first drain has let them go.
    if frames == 2 then client:send("touch tap 60 100\ntouch tap 200 100\ntouch tap 340 100\n") end
    if not after and heard.once and heard.gone and heard.own then after = frames end
    -- Two more frames draw the groups that still list the first and last.
    if not done and ((after and frames >= after + 2) or socket.gettime() > deadline) then
        done = true
        local freed = not pcall(gone.getReferenceCount, gone)
        print("after taps", once:getReferenceCount(), once:getParent() ~= nil, freed, own:getReferenceCount(),
            own:getParent() ~= nil)
        client:close()
        AdapterToLua:endGame(false)
    end
end)
