-- The program's own debug console, reached as a local client reaches it:
-- the cases press and drag through its "touch" command, and type their own
-- commands into it.
local socket = require("socket")
local M = { port = 49492 }

-- A client connected to the console that never blocks on a read, or nil and
-- the reason (another program on this machine may hold the port).
function M.connect()
    local client = socket.tcp()
    client:settimeout(5)
    local ok, err = client:connect("127.0.0.1", M.port)
    if not ok then
        client:close()
        return nil, err
    end
    client:settimeout(0)
    return client
end

-- Connects, or logs why not and asks the program to end: a case cannot run
-- without its console.
function M.connectOrEnd()
    local client, err = M.connect()
    if not client then
        print("console connect failed", err)
        AdapterToLua:endGame()
    end
    return client
end

-- Inside a case's coroutine: yields, a frame at a time, until the console
-- has prompted (at the start and after each command it answered), at most
-- `seconds` (10) of real time: headless frames run back to back, the
-- console's thread does not. True when the prompt came.
function M.waitPrompt(client, seconds)
    local got, deadline = "", socket.gettime() + (seconds or 10)
    while socket.gettime() < deadline do
        local data, _, part = client:receive(4096)
        got = got .. (data or part or "")
        if got:find("> $") then return true end
        coroutine.yield()
    end
    return false
end

return M
