-- A ping to the local game server (tools/testserver/gameserver.py, whose
-- port the environment variable GAME_PORT gives) once a second through
-- GameNetManager and MsgHandler; the echo gives the round trip.
-- The clock only: LuaSocket's C core, which the program preloads, has it;
-- the module "socket" around it is a file the loaders would look for first.
local socket = require("socket.core")

local M = {}
local PING_TYPE = 0x0101
local RETRY_SECONDS = 3

function M.new(onStatus)
    local self = { status = "", onStatus = onStatus, id = nil, clock = 0, waiting = false,
                   port = tonumber(os.getenv("GAME_PORT") or "") }
    local net = GameNetManager:getInstance()
    local msg = MsgHandler:getInstance()

    local function tell(text)
        if text ~= self.status and not text:match("^ping ") then print("server: " .. text) end
        self.status = text
        if onStatus then onStatus(text) end
    end

    local function connect()
        if not self.port then tell("no server") return end
        tell("connecting to port " .. self.port)
        self.requesting = true
        net:connectAsyn("127.0.0.1", self.port, 1000)
    end

    net:setConnectHandler(function(ok, request, id)
        self.requesting = false
        if ok == 1 then
            self.id = id
            tell("server connected")
        else
            tell("no server")
        end
        self.clock = 0
    end)
    net:setDisconnectHandler(function(id)
        if id == self.id then
            self.id, self.waiting = nil, false
            tell("no server")
        end
    end)
    net:setRecvHandler(function(msgType, id)
        if msgType ~= PING_TYPE then return end
        local sent = msg:ReadDouble()
        self.waiting = false
        local ms = (socket.gettime() - sent) * 1000
        print(string.format("ping round trip %.1f ms", ms))
        tell(string.format("ping %.1f ms", ms))
    end)

    -- Real time, not the frames' dt: the round trip and the retries are the
    -- network's business.
    function self.update()
        local now = socket.gettime()
        self.last = self.last or now
        self.clock = self.clock + (now - self.last)
        self.last = now
        if self.id then
            if self.clock >= 1 and not self.waiting then
                self.clock = 0
                msg:WriteBegin()
                msg:SetSendMsgType(PING_TYPE)
                msg:WriteDouble(socket.gettime())
                self.waiting = msg:Send(self.id)
            end
        elseif self.port and not self.requesting and self.clock >= RETRY_SECONDS then
            self.clock = 0
            connect()
        end
    end

    connect()
    return self
end

return M
