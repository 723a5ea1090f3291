-- The reference total rises and falls with created and released objects.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 64}))
local base
local nodes = {}
local frame = 0
d:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if frame == 2 then
        -- measured once the first frame has drained what the start-up autoreleased
        base = AdapterToLua:getRefCount()
        for i = 1, 10 do
            nodes[i] = cc.Node:create()
            nodes[i]:retain()
        end
        print("after create " .. (AdapterToLua:getRefCount() - base))
    elseif frame == 3 then
        print("after drain " .. (AdapterToLua:getRefCount() - base))
        for i = 1, 10 do nodes[i]:release() end
        print("after release " .. (AdapterToLua:getRefCount() - base))
        AdapterToLua:endGame()
    end
end, 0, false)
