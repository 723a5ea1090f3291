-- Commands added from Lua that change the console from inside their own
-- calls: one adds itself again with a new function and adds another command
-- while further calls of it wait, one asks for a restart with calls still
-- queued behind it, one ends the game. Every typed line runs once, in order,
-- in the world that was current when it ran.
local d = cc.Director:getInstance()
if not d:getOpenGLView() then
    d:setOpenGLView(cc.GLView:createWithRect("c", { x = 0, y = 0, width = 64, height = 64 }))
end
local adapter = AdapterToLua:getInstance()
local run = (tonumber(adapter:getDataCache("run")) or 0) + 1
adapter:setDataCache("run", tostring(run))
print("run " .. run)
local console = d:getConsole()

local function second(fd, args) print("again second " .. args) end
console:addCommand({ name = "again", help = "adds itself again" }, function(fd, args)
    print("again first " .. args)
    console:addCommand({ name = "again", help = "the second function" }, second)
    console:addCommand({ name = "later", help = "added by again" }, function(fd, a) print("later " .. a) end)
end)
console:addCommand({ name = "restart", help = "restarts" }, function()
    print("restart asked")
    AdapterToLua:restart()
end)
console:addCommand({ name = "bye", help = "ends the game" }, function()
    print("bye")
    AdapterToLua:endGame(false)
end)

local client = require("support/console").connectOrEnd()
if not client then return end
client:settimeout(5)
-- Types the lines and waits here, on the main thread, until each has its
-- prompt: all of them are queued before the next update runs any.
local prompts = 0
local function typeLines(lines)
    client:send(table.concat(lines, "\n") .. "\n")
    local want = prompts + #lines
    while prompts < want do
        local data, e, partial = client:receive(2)
        local text = data or partial or ""
        if text == "" and e then print("console read failed", e) return end
        local _, n = text:gsub(">", "")
        prompts = prompts + n
    end
end
typeLines({})  -- the greeting's prompt
prompts = 0

if run == 1 then
    typeLines({ "again 1", "again 2" })
    local frames = 0
    adapter:setUpdateHandler(function()
        frames = frames + 1
        if frames == 2 then typeLines({ "later x", "restart", "again 3" }) end
        if frames > 100 then AdapterToLua:endGame() end
    end)
else
    typeLines({ "again 4", "bye", "again 5" })
end
