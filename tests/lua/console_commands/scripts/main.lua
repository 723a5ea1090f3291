-- The console's Lua class, the touch and event types, and the console's
-- commands typed into the program's own port through LuaSocket.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("c", {x = 0, y = 0, width = 480, height = 320}))
local console = d:getConsole()
print("type", tolua.type(console))

-- A command runs in a frame's update on this thread, so never before this
-- chunk has ended (the first frame's update may run it: frames are counted
-- when they end).
local chunkDone = false
console:addCommand({name = "hello", help = "says hello"}, function(fd, args)
    print("hello ran", args, type(fd), chunkDone)
end)
console:update(0)  -- nothing queued: nothing runs
print("counts", select("#", console:update()), select("#", console:addCommand({name = "x"})))
console:addCommand({help = "no name"}, function() end)

local t = cc.Touch:new()
t:setTouchInfo(3, 10, 20)
t:setTouchInfo(3, 30, 50)
local function xy(p) return p.x .. "," .. p.y end
print("touch", tolua.type(t), t:getId(), xy(t:getLocationInView()), xy(t:getPreviousLocationInView()),
    xy(t:getStartLocationInView()), xy(t:getLocation()), xy(t:getPreviousLocation()), xy(t:getStartLocation()),
    xy(t:getDelta()))
local e = cc.Event:new()
local stopped = e:isStopped()
e:stopPropagation()
print("event", tolua.type(e), stopped, e:isStopped(), e:getCurrentTarget() == nil)

local client = require("support/console").connectOrEnd()
if not client then return end
local lines = {"hello a   b", "hello c", "version", "config", "upload x", "resolution", "touch tap 1 2", "touch"}
client:send(table.concat(lines, "\n") .. "\n")

local got, frames = "", 0
d:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    local data, err, partial = client:receive("*a")
    got = got .. (data or partial or "")
    local _, prompts = got:gsub("> ", "")
    -- The greeting's prompt and one per line.
    if prompts >= #lines + 1 or frames > 3000 then
        for line in got:gmatch("[^\n]+") do
            local text = line:gsub("^[> ]+", "")
            if text ~= "" then print("reply", text) end
        end
        client:close()
        AdapterToLua:endGame()
    end
end, 0, false)
chunkDone = true
