-- The demo's own main script, headless, with no game server listening on
-- the port GAME_PORT names, driven through its console command "click": two
-- numbers click the map, anything else a hand may type answers with the
-- usage line and raises no Lua error.
local hostPrint = print
local refused = false  -- the demo's connect to GAME_PORT has failed
print = function(...)
    if ... == "server: no server" then refused = true end
    hostPrint(...)
end
cc.FileUtils:getInstance():addSearchPath(os.getenv("DORV_DEMO_ASSETS"))
dofile(os.getenv("DORV_DEMO_ASSETS") .. "/scripts/main.lua")

local lines = { "click 1.2.3 4", "click", "click 5", "click x y", "click 1 2 3", "click nan 5", "click 1e999 5",
                "click 0x 1", "click 480 320" }
local socket = require("socket")
local console = socket.tcp()
console:settimeout(5)
print("console", console:connect("127.0.0.1", 49492))
console:send(table.concat(lines, "\n") .. "\n")
console:settimeout(0)

local got, frames, answered = "", 0, nil
cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    local data, _, partial = console:receive("*a")
    got = got .. (data or partial or "")
    local _, prompts = got:gsub("> ", "")
    -- The greeting's prompt and one per line: every line is queued by then,
    -- and the next update runs it.
    if not answered and prompts >= #lines + 1 then answered = frames end
    if (answered and frames >= answered + 2 and refused) or frames > 1000000 then
        print("answered", answered ~= nil, refused)
        console:close()
        AdapterToLua:endGame()
    end
end, 0, false)
