-- The frame's GL work reaches a script as JSON lines in the file that
-- DORV_GL_RECORD names: the clear colour, the viewport, and no draw for a
-- sprite that has no texture.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 48}))
d:setClearColor({r = 1, g = 0.5, b = 0, a = 1})
local ghost = cc.Sprite:create()
ghost:setName("ghost")
AdapterToLua:GetGameScene():addChild(ghost)
local json = require("cjson")
local frame = 0
d:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if frame < 4 then return end
    -- Frames written so far are complete; look at the second one.
    local f = assert(io.open(os.getenv("DORV_GL_RECORD"), "r"))
    local clear, viewport, commands = nil, nil, 0
    local lastFrame = 0
    for line in f:lines() do
        local e = json.decode(line)
        if e.frame == 2 then
            if e.type == "clear" then clear = table.concat(e.color, ",") end
            if e.type == "viewport" and not viewport then viewport = table.concat(e.box, ",") end
            if e.type == "command" then commands = commands + 1 end
        end
        lastFrame = math.max(lastFrame, e.frame)
    end
    f:close()
    print("frame 2 clear " .. tostring(clear))
    print("frame 2 viewport " .. tostring(viewport))
    print("frame 2 commands " .. commands)
    AdapterToLua:endGame()
end, 0, false)
