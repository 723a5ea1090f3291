-- Network handlers that act on the network from inside their own calls, one
-- step after another against servers that send three frames (types 0, 1,
-- 2) on each connection and then echo: a receive handler disconnects and
-- connects again, replaces the handlers, stops and starts the manager, asks
-- for an update, destroys the manager and makes a new one; a connect handler
-- disconnects and connects again; a disconnect handler connects and asks for
-- a restart. The program goes on and ends by itself.
local d = cc.Director:getInstance()
if not d:getOpenGLView() then
    d:setOpenGLView(cc.GLView:createWithRect("n", { x = 0, y = 0, width = 64, height = 64 }))
end
local adapter = AdapterToLua:getInstance()
local run = (tonumber(adapter:getDataCache("run")) or 0) + 1
adapter:setDataCache("run", tostring(run))
print("run " .. run)
-- Blocking connects skip the key handshake, asynchronous ones run it: one
-- server for each.
local port = tonumber(os.getenv("GAME_PORT"))
local asyncPort = tonumber(os.getenv("ASYNC_PORT"))
local net = GameNetManager:getInstance()
local msg = MsgHandler:getInstance()
local ECHO = 0x0201
local s = { stage = "A", bTypes = {}, echoes = 0 }
local onRecv, onDisconnect, onConnect

local function install(tag)
    net:setRecvHandler(function(t, id) onRecv(tag, t, id) end)
    net:setDisconnectHandler(function(id) onDisconnect(tag, id) end)
    net:setConnectHandler(function(ok, request, id) onConnect(tag, ok, request, id) end)
end

local function echo(id)
    msg:WriteBegin()
    msg:SetSendMsgType(ECHO)
    msg:WriteInt(s.echoes)
    return msg:Send(id)
end

function onRecv(tag, t, id)
    if s.stage == "A" and id == s.A and t == 0 then
        net:disconnect(s.A)
        s.B = net:connect("127.0.0.1", port)
        s.stage = "B"
        print("recv: disconnect and connect again", s.B >= 0 and s.B ~= s.A)
    elseif s.stage == "B" and id == s.B then
        s.bTypes[#s.bTypes + 1] = tag .. t
        if t == 0 then
            install("second")
        elseif t == 2 then
            print("recv: handlers replaced", table.concat(s.bTypes, ","))
            s.stage = "Bclose"
            net:disconnect(s.B)
        end
    elseif s.stage == "D" and id == s.D and t == 0 then
        net:stop()
        net:start()
        s.stage = "Decho"
        print("recv: stop and start", echo(s.D))
    elseif s.stage == "Decho" and id == s.D and t == ECHO then
        s.echoes = s.echoes + 1
        if s.echoes == 1 then
            net:update(0)
            print("recv: update", echo(s.D))
        else
            GameNetManager:destroyInstance()
            net = GameNetManager:getInstance()
            install("third")
            s.E = net:connect("127.0.0.1", port)
            s.stage = "E"
            print("recv: destroy and make anew", s.E >= 0)
        end
    elseif s.stage == "E" and id == s.E and t == 2 then
        print("recv: on the new manager", tag)
        s.stage = "Eclose"
        net:disconnect(s.E)
    elseif s.stage == "F" and id == s.F and t == 2 then
        print("recv: after the restart", tag)
        s.stage = "done"
        AdapterToLua:endGame(false)
    end
end

function onDisconnect(tag, id)
    if id == s.A and s.stage ~= "A" and not s.aGone then
        s.aGone = true
        print("disconnect: first connection")
    elseif s.stage == "Bclose" and id == s.B then
        s.stage = "C"
        s.request = net:connectAsyn("127.0.0.1", asyncPort)
        print("disconnect: replaced handler", tag)
    elseif s.stage == "Eclose" and id == s.E then
        -- Its connect event would come to a world that has gone.
        net:connectAsyn("127.0.0.1", asyncPort)
        AdapterToLua:restart()
        s.stage = "restarting"
        print("disconnect: connect and restart")
    end
end

function onConnect(tag, ok, request, id)
    if s.stage == "C" and request == s.request then
        net:disconnect(id)
        s.request = net:connectAsyn("127.0.0.1", asyncPort)
        s.stage = "Cagain"
        print("connect: disconnect and connect again", ok)
    elseif s.stage == "Cagain" and request == s.request then
        s.D = id
        s.stage = "D"
        print("connect: again", ok)
    else
        print("connect: unexpected", tag, ok, request, id, s.stage)
    end
end

install("first")
adapter:setStopHandler(function() print("stop handler", s.stage) end)
if run == 1 then
    s.A = net:connect("127.0.0.1", port)
    print("first connection", s.A >= 0)
else
    s.stage = "F"
    s.F = net:connect("127.0.0.1", port)
    print("connection after the restart", s.F >= 0)
end
local frames = 0
adapter:setUpdateHandler(function()
    frames = frames + 1
    if frames > 2000000 and not s.stuck then
        s.stuck = true
        print("stuck at", s.stage)
        AdapterToLua:endGame(false)
    end
end)
