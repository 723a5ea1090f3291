-- Every listener and callback a script can install may remove, release,
-- reparent or re-create its own object or that object's parent, or install
-- another listener, and nothing runs on freed memory afterwards. Each row
-- makes its object at least a frame before the event (out of the autorelease
-- pool, so only the listener's own act can free it), fires the listener
-- through the real dispatch (the console's touches, the scheduler, the
-- network, HTTP, the loaders), and shows that the object was freed: its Lua
-- value no longer reaches it and the reference total falls; once the row's
-- leftovers are gone the total is back where the row began. The kinds come
-- from kinds.lua; this file crosses them with the actions.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("reentrancy", { x = 0, y = 0, width = 320, height = 240 }))
local DT = 1 / 64
d:setAnimationInterval(DT)
local scene = AdapterToLua:GetGameScene()
local socket = require("socket")
local consoleClient = require("support/console")
require("testhooks").answerInputBox(function() return 1, "typed" end)
local kinds = require("scripts/kinds")
-- For running a part of the table by hand: parts of row names, separated
-- by ";", of the rows to run, or of the rows to leave out.
local function patterns(name)
    local list = {}
    for p in (os.getenv(name) or ""):gmatch("[^;]+") do list[#list + 1] = p end
    return list
end
local only, skip = patterns("REENTRANCY_ROWS"), patterns("REENTRANCY_SKIP")
local function finds(list, name)
    for _, p in ipairs(list) do if name:find(p, 1, true) then return true end end
    return false
end

local fu = cc.FileUtils:getInstance()
local ctx = {
    x = 160, y = 120, dt = DT,
    sheet = "ui/rr.sheet",
    http = "http://127.0.0.1:" .. tostring(os.getenv("HTTP_PORT")),
    upload = fu:fullPathForFilename("served/data.txt"),
    echoPort = tonumber(os.getenv("ECHO_PORT")),
    closePort = tonumber(os.getenv("CLOSER_PORT")),
    console = d:getConsole(),
}

-- The animation's sheet in the data folder: a picture, its frame table and
-- the trailer that gives the table's length.
do
    local data = fu:getWritablePath() .. "files/main/data/"
    UtilEx:makeDirectory(data .. "ui")
    local f = io.open(fu:fullPathForFilename("joy_bg.png"), "rb")
    local png = f:read("*a")
    f:close()
    local frames = "frames\n"
    for i = 1, 3 do frames = frames .. string.format("rr_run_%02d.png|%d|0|8|8|0|0|8|8|0\n", i, 8 * i) end
    frames = frames .. "\n"
    f = io.open(data .. ctx.sheet, "wb")
    f:write(png, frames, string.format("%08X____", #frames))
    f:close()
end

local function alive(o) return (pcall(o.getReferenceCount, o)) end
local function total() return AdapterToLua:getRefCount() end

-- What a listener does to its target (its object, or the object's parent).
local actions = {
    { name = "remove", act = function(_, t) t:removeFromParent() end },
    { name = "release", prepare = function(_, t) t:retain() end,
      act = function(_, t) t:removeFromParent() t:release() end },
    -- A release the script never retained for is refused (the count stays);
    -- the removal frees.
    { name = "release beyond its retains", act = function(r, t)
        local held = t:getReferenceCount()
        t:release()
        r.refused = t:getReferenceCount() == held
        t:removeFromParent()
    end },
    { name = "reparent", act = function(_, t)
        local orphan = cc.Node:create()  -- nothing keeps it after this frame
        t:retain()
        t:removeFromParent()
        orphan:addChild(t)
        t:release()
    end },
    { name = "re-create", act = function(r, t)
        local p = t:getParent()
        t:removeFromParent()
        r.made = r.remake(t == r.holder)
        p:addChild(r.made)
    end },
    { name = "install another listener", own = true, act = function(r, t)
        if r.kind.again then r.kind.again(r) else r.kind.on(r, function() end) end
        t:removeFromParent()
    end },
    { name = "destroy its service", own = true, service = true, act = function(r, t)
        r.kind.service()
        t:removeFromParent()
    end },
}

-- What a task's callback does to its task, which only the script holds.
local taskActions = {
    { name = "release", act = function(_, t) t:release() end },
    { name = "re-create", act = function(r, t)
        t:release()
        r.made = r.kind.make()
        r.kind.fire({ ctx = ctx, object = r.made })
    end },
    { name = "install another listener", act = function(r, t)
        t:setCallback(function() end)
        t:release()
    end },
}

-- A row is named by the listener, what it does and to which target.
local function row(listener, r)
    r.name = string.format("%s: %s %s", listener, r.action.name, r.target == "own" and "its object" or "its parent")
    return r
end
local rows = {}
for _, k in ipairs(kinds) do
    if k.task then
        for _, a in ipairs(taskActions) do rows[#rows + 1] = row(k.name, { kind = k, action = a, target = "own" }) end
    else
        for _, a in ipairs(actions) do
            if not a.service or k.service then
                for _, target in ipairs(a.own and { "own" } or { "own", "parent" }) do
                    rows[#rows + 1] = row(k.name, { kind = k, action = a, target = target })
                end
            end
        end
    end
end

-- A row's object, made by its kind; a node lies in a parent of its own
-- (the screen's size, by its corner) in the scene. r.remake(true) makes a
-- parent with a new object in it, r.remake(false) a new object alone.
local function place(r)
    function r.remake(withHolder)
        local o = r.kind.make()
        if r.kind.task then return o end
        o:setPosition(ctx.x, ctx.y)
        if not withHolder then return o end
        local h = XLayout:create(ctx.x * 2, ctx.y * 2)
        h:setAnchorPoint({ x = 0, y = 0 })
        h:addChild(o)
        return h, o
    end
    if r.kind.task then
        r.object = r.remake(false)
    else
        r.holder, r.object = r.remake(true)
        scene:addChildToRenderGroup(r.holder, GRQ_UI)
    end
    r.targetObject = r.target == "own" and r.object or r.holder
    if r.action.prepare then r.action.prepare(r, r.targetObject) end
end

-- What shows that the act freed its target: the Lua values no longer reach
-- the object (nor the parent it acted on), and the total fell from what it
-- was at the act (a re-created object takes the room of the old one).
local function freed(r, before, after, problem)
    if alive(r.object) then problem("its object is still alive") end
    if r.target == "parent" and alive(r.holder) then problem("its parent is still alive") end
    if before and r.action.name ~= "re-create" and not (after < before) then
        problem("the reference total did not fall (%d, then %d)", before, after)
    end
    if r.refused == false then problem("the release beyond its retains was not refused") end
end

local function problems()
    local list = {}
    return list, function(text, ...) list[#list + 1] = string.format(text, ...) end
end

-- The stop handler runs once, as the program ends, with no frame after it:
-- each of its rows acts on an object made frames before and is looked at
-- at once (a reparented node would wait for a frame's end, so that row is
-- not among them). Its other listener is a stop handler installed from the
-- stop handler, which must not run.
local stopKind = {
    make = function() return cc.Node:create() end,
    again = function()
        AdapterToLua:getInstance():setStopHandler(function() print("reentrancy FAILED the new stop handler ran") end)
    end,
}
local stopRows = {}
for _, a in ipairs(actions) do
    if a.name ~= "reparent" and not a.service then
        for _, target in ipairs(a.own and { "own" } or { "own", "parent" }) do
            stopRows[#stopRows + 1] = row("stop handler", { kind = stopKind, action = a, target = target, ctx = ctx })
        end
    end
end

local failures, ran = 0, 0
local function report(r, problems)
    ran = ran + 1
    if #problems == 0 then
        print("reentrancy ok " .. r.name)
    else
        failures = failures + 1
        print("reentrancy FAILED " .. r.name .. ": " .. table.concat(problems, ", "))
    end
end

local co = coroutine.create(function()
    local function frames(n) for _ = 1, n do coroutine.yield() end end
    -- Waits for `done` while the frames run, bounded in time: headless
    -- frames run back to back, the network and the console do not.
    local function waitFor(done, seconds)
        local deadline = socket.gettime() + seconds
        while not done() and socket.gettime() < deadline do coroutine.yield() end
        return done()
    end
    local console = assert(consoleClient.connect())
    local got = ""
    -- The console prompts at the start and after each command it answered.
    local function prompted()
        local data, _, part = console:receive(4096)
        got = got .. (data or part or "")
        local seen = got:find("> $") ~= nil
        if seen then got = "" end
        return seen
    end
    waitFor(prompted, 10)
    -- Another program may hold the console's port: the rows need this one's.
    local ours = false
    ctx.console:addCommand({ name = "reentrancy", help = "answers the table's driver" }, function() ours = true end)
    console:send("reentrancy\n")
    assert(waitFor(function() return ours end, 10), "the console is another program's")
    waitFor(prompted, 10)
    function ctx.touch(line, settle)
        console:send(line .. "\n")
        waitFor(prompted, 10)
        frames(settle)
    end
    function ctx.command(line)
        console:send(line .. "\n")
        waitFor(prompted, 10)
    end

    -- One row: its object (for a node, in a parent of its own), the
    -- listener acting on its target once armed, the event, and what shows.
    -- Returns the problems seen.
    local function run(r)
        r.ctx, r.ids = ctx, {}
        local start = total()
        local list, problem = problems()
        place(r)
        local before
        r.kind.on(r, function()
            if not r.armed or r.fired then return end
            r.fired = true
            before = total()
            r.action.act(r, r.targetObject)
        end)
        frames(2)  -- drawn, and out of the autorelease pool
        r.armed = true
        r.kind.fire(r)
        if not waitFor(function() return r.fired end, r.kind.wait or 1) then problem("the listener never ran") end
        frames(3)
        if not r.action.keeps then freed(r, before, total(), problem) end
        -- What the row leaves goes; then the total comes back to its start
        -- (a touch or a frame's objects may still be on their way out).
        if r.made and alive(r.made) then
            if r.kind.task then r.made:release() else r.made:removeFromParent() end
        end
        if r.holder and alive(r.holder) then r.holder:removeFromParent() end
        if r.kind.task and alive(r.object) then r.object:release() end
        for _, id in ipairs(r.ids) do GameNetManager:getInstance():disconnect(id) end
        AdapterToLua:getInstance():setUpdateHandler(function() end)
        -- A service the row destroyed comes back, with its own objects.
        ResourceMgr:getInstance()
        GameNetManager:getInstance()
        frames(3)
        if not waitFor(function() return total() <= start end, r.kind.wait or 1) then
            problem("the row left references behind (%d, then %d)", start, total())
        end
        return list
    end

    -- Each kind once, its listener doing nothing, before any row counts:
    -- what a first use makes for good (textures, sheets, caches) is made.
    for _, k in ipairs(kinds) do run({ kind = k, target = "own", action = { keeps = true, act = function() end } }) end
    -- The shell's clean-up steps (one a second, in turn) make the services
    -- when they first run and drop textures left unused for a while: the
    -- services are made before the rows, and the fixtures' textures stay in
    -- use, so that no row sees a cache refilled.
    ResourceMgr:getInstance()
    GameNetManager:getInstance()
    MsgHandler:getInstance()
    local pins = cc.Node:create()
    pins:setVisible(false)
    for _, image in ipairs({ "xui_red.png", "xui_green.png", "joy_bg.png", "joy_thumb.png" }) do
        pins:addChild(cc.Sprite:create(image))
    end
    scene:addChildToRenderGroup(pins, GRQ_UI)
    frames(4 / DT)

    for _, r in ipairs(rows) do
        if (#only == 0 or finds(only, r.name)) and not finds(skip, r.name) then
            print("reentrancy try " .. r.name)
            report(r, run(r))
        end
    end
    console:close()
    for _, r in ipairs(stopRows) do place(r) end
    frames(2)
    local stops = 0
    AdapterToLua:getInstance():setStopHandler(function()
        stops = stops + 1
        if stops > 1 then print("reentrancy FAILED the stop handler ran again") return end
        local before = failures
        for _, r in ipairs(stopRows) do
            local list, problem = problems()
            local at = total()
            r.action.act(r, r.targetObject)
            freed(r, at, total(), problem)
            report(r, list)
        end
        print(string.format("reentrancy stop handler done %d rows, %d failures", #stopRows, failures - before))
    end)
end)

local ended = false
d:getScheduler():scheduleScriptFunc(function()
    if ended then return end
    local ok, err = coroutine.resume(co)
    if not ok then
        failures = failures + 1
        print("reentrancy FAILED driver: " .. tostring(err))
    end
    if not ok or coroutine.status(co) == "dead" then
        ended = true
        print(string.format("reentrancy done %d of %d rows, %d failures", ran, #rows, failures))
        AdapterToLua:endGame(false)
    end
end, 0, false)
