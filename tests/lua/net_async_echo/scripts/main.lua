-- Asynchronous connect with the key handshake, one message built field by
-- field, and its echo read back field by field.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 64}))
local port = tonumber(os.getenv("GAME_PORT"))
local net = GameNetManager:getInstance()
local msg = MsgHandler:getInstance()

net:setConnectHandler(function(ok, request, id)
    print("connect", ok, request, id)
    if ok ~= 1 then AdapterToLua:endGame(false) return end
    msg:WriteBegin()
    msg:SetSendMsgType(0x1234)
    msg:WriteInt(-5)
    msg:WriteStr("hello")
    msg:WriteLL(1099511627776)
    msg:WriteUChar(-1)
    msg:WriteFloat(0.1)
    print("send", msg:Send(id))
    -- a raw body with a zero byte inside goes through the direct send
    print("raw", net:send(id, 7, "\7\0a\0b", 5))
end)
local received = 0
net:setRecvHandler(function(msgType, id)
    received = received + 1
    if received == 1 then
        print("recv", msgType, msg:ReadInt(), msg:ReadStr(), msg:ReadLL(), msg:ReadUChar(),
            string.format("%.17g", msg:ReadFloat()), msg:ReadResult())
        print("past end", msg:ReadInt(), msg:ReadResult())
    else
        print("raw back", msgType, msg:ReadChar(), msg:ReadChar(), msg:ReadChar())
        AdapterToLua:endGame(false)
    end
end)
print("request", net:connectAsyn("127.0.0.1", port, 3000))
