-- The update and stop handlers may do anything a script can from inside
-- themselves: replace or clear the handlers, drop the adapter, take the scene
-- apart and build it again, restart, and end the game in both ways of later.
-- Three script worlds run in turn (the run count survives in the data cache).
local d = cc.Director:getInstance()
if not d:getOpenGLView() then
    d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 64}))
end
local root = AdapterToLua:GetGameScene()
local adapter = AdapterToLua:getInstance()
local run = (tonumber(adapter:getDataCache("run")) or 0) + 1
adapter:setDataCache("run", tostring(run))
print("main run " .. run)

-- A few widgets in two groups, each listening for touches.
local function build(tag)
    for _, group in ipairs({GRQ_SCENE_OBJ, GRQ_UI}) do
        local w = XLayout:create()
        w:setContentSize({width = 10, height = 10})
        w:setTouchEnabled(true)
        w:addTouchEventListener(function() end)
        root:addChildToRenderGroup(w, group)
    end
    root:addChildToRenderGroup(cc.Sprite:create(), GRQ_UI)
    print("built " .. tag .. " groups " .. root:getChildrenCount())
end
build("at start")

if run == 1 then
    -- One step a frame, driven by a function of the scheduler's own, so the
    -- handlers under test can go away.
    local steps = {
        function()
            adapter:setUpdateHandler(function()
                print("first update replaces itself")
                adapter:setUpdateHandler(function() print("second update") end)
            end)
        end,
        function() end,
        function()
            adapter:setUpdateHandler(function()
                print("update clears the handlers")
                adapter:clearHandler()
            end)
            adapter:setStopHandler(function() print("cleared stop handler must not run") end)
        end,
        function()
            adapter:setUpdateHandler(function()
                print("update rebuilds the scene")
                root:removeAllChildren()
                build("in update")
                adapter:setUpdateHandler(function() end)
            end)
        end,
        function()
            adapter:setUpdateHandler(function()
                print("update drops the adapter")
                AdapterToLua:destroyInstance()
            end)
        end,
        function()
            adapter = AdapterToLua:getInstance()
            print("new adapter keeps no handler, cache " .. adapter:getDataCache("run"))
            adapter:setDataCache("run", "1")
            adapter:setUpdateHandler(function()
                print("update restarts")
                AdapterToLua:restart()
            end)
            adapter:setStopHandler(function()
                print("stop of run 1 takes the scene apart and asks again")
                root:removeAllChildren()
                build("in stop")
                adapter:setUpdateHandler(function() print("update set in stop must not run") end)
                adapter:setStopHandler(function() print("stop set in stop must not run") end)
                AdapterToLua:restart()
            end)
        end,
    }
    local step = 0
    d:getScheduler():scheduleScriptFunc(function()
        step = step + 1
        if steps[step] then steps[step]() end
    end, 0, false)
elseif run == 2 then
    -- The restart asked for inside the stop handler comes on the next frame.
    adapter:setStopHandler(function() print("stop of run 2") end)
else
    local stops = 0
    adapter:setStopHandler(function()
        stops = stops + 1
        print("stop of run 3, call " .. stops)
        root:removeAllChildren()
        build("in the last stop")
        adapter:setStopHandler(function() print("stop replaced in the last stop must not run") end)
        AdapterToLua:endGame(false)
        AdapterToLua:restart()
        AdapterToLua:destroyInstance()
    end)
    adapter:setUpdateHandler(function() AdapterToLua:endGame(false) end)
end
