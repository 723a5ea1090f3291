-- Refused ports and unknown hosts: a blocking connect returns -1, an
-- asynchronous one reports (0, request id, -1) in a later frame.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 64}))
local net = GameNetManager:getInstance()
-- a port that nothing listens on: bind one, then let it go
local s = require("socket.core").tcp()
s:bind("127.0.0.1", 0)
local _, closed = s:getsockname()
s:close()
closed = tonumber(closed)

print("blocking", net:connect("127.0.0.1", closed, 1000))
local events = 0
net:setConnectHandler(function(ok, request, id)
    print("event", ok, request, id)
    events = events + 1
    if events == 2 then AdapterToLua:endGame(false) end
end)
print("async port", net:connectAsyn("127.0.0.1", closed, 1000))
print("async host", net:connectAsyn("no-such-host.invalid", 80, 1000))
