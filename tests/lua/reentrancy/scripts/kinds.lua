-- The listener kinds of the re-entrancy table: how each object is made, how
-- its listener is installed and how the real event is brought about, through
-- the console's touches or the service's own work.
--
-- A kind is
--   name     the listener and the event it acts at
--   make     function() -> the object: a node the driver places centred
--            on the screen, or, with `task`, an HTTP task the script holds
--   on       function(row, act): installs the listener for row.object; the
--            listener calls act() at the event named
--   fire     function(row): brings the event about (and lets touches run out)
--   service  function() that destroys the kind's service, for the kinds
--            whose service a script can destroy inside its own callback
--   wait     seconds the event may take after `fire` (default 1), for the
--            kinds that wait for threads or peers
--   again    function(row): installs another listener of the kind from
--            inside the listener (by default `on` with a listener that does
--            nothing)
-- row.ctx holds what the rows share (touch and command helpers, ports, paths).
local M = {}

local function kind(k) M[#M + 1] = k end

local function button() return XButton:create("xui_red.png", "xui_green.png", "", false) end
local function node() return cc.Node:create() end
-- The containers lie by their corner; the rows want them by their centre.
local function centred(w)
    w:setAnchorPoint({ x = 0.5, y = 0.5 })
    return w
end

-- Touches from the centre: a swipe of n steps runs n + 2 frames.
local function swipe(dx, dy, n)
    return function(row)
        local c = row.ctx
        c.touch(string.format("touch swipe %d %d %d %d %d", c.x, c.y, c.x + dx, c.y + dy, n), n + 2)
    end
end
local function tap(row) row.ctx.touch(string.format("touch tap %d %d", row.ctx.x, row.ctx.y), 2) end
local function hold(n) return swipe(0, 0, n) end
local sideways, outside = swipe(4, 0, 3), swipe(0, -90, 4)

-- A listener that acts at the event numbered `event`.
local function at(event, act) return function(_, e) if e == event then act() end end end
local function method(name, event)
    return function(r, act) r.object[name](r.object, event and at(event, act) or act) end
end

for _, e in ipairs({ { 0, "began", tap }, { 1, "moved", sideways }, { 2, "ended", tap }, { 3, "cancelled", outside } }) do
    kind { name = "touch " .. e[2], make = button, fire = e[3], on = method("addTouchEventListener", e[1]) }
end
kind { name = "click", make = button, fire = tap, on = method("addClickEventListener") }
kind { name = "long touch", make = button, fire = hold(48), on = method("addLongTouchEventListener") }

-- A vertical scroll view taller inside than out, its top shown: a drag
-- brings more into view, and after the release the view glides on by itself.
local function scrollView()
    local v = XScrollView:create(1)
    v:setContentSize({ width = 120, height = 80 })
    v:setInnerContainerSize({ width = 120, height = 240 })
    v:setBounceEnabled(true)
    v:jumpToTop()
    return centred(v)
end
for _, e in ipairs({ { 0, "touch began" }, { 1, "drag" }, { 2, "touch ended" }, { 3, "automatic scroll began" },
                     { 4, "automatic scroll step" }, { 5, "automatic scroll ended" } }) do
    kind { name = "scroll " .. e[2], make = scrollView, fire = swipe(0, 30, 6),
           on = method("addScrollEventListener", e[1]) }
end

-- A list of three buttons; the middle one lies on the centre.
local function list()
    local l = XListView:create(1)
    l:setContentSize({ width = 80, height = 110 })
    l:setItemsInterval(10)
    for _ = 1, 3 do l:pushBackItem(button()) end
    l:refreshView()
    return centred(l)
end
for _, e in ipairs({ { 0, "item touch started", tap }, { 2, "item touch ended", tap },
                     { 3, "item touch cancelled", outside } }) do
    kind { name = "list " .. e[2], make = list, fire = e[3], on = method("addListEventListener", e[1]) }
end
-- Refreshed by the list's own visit once one item more has come.
kind { name = "list refreshed", make = list, on = method("addListEventListener", 1),
       fire = function(r) r.object:pushBackItem(button()) end }

kind { name = "page turned", fire = swipe(-60, 0, 6),
       make = function()
           local p = XPageView:create(2)
           p:setContentSize({ width = 120, height = 80 })
           for _ = 1, 2 do p:pushBackPage(XLayout:create(120, 80)) end
           p:refreshView()
           return centred(p)
       end,
       on = function(r, act) r.object:addPageEventListener(function(_, index) if index == 1 then act() end end) end }

-- The ball starts at the slider's left end, which lies on the centre.
kind { name = "slider dragged", fire = swipe(30, 0, 6),
       make = function()
           local s = XSlider:create("joy_thumb.png", "xui_red.png", "", false)
           s:setAnchorPoint({ x = 0, y = 0.5 })
           return s
       end,
       on = function(r, act) r.object:addSliderEventListener(function(_, p) if p > 0 then act() end end) end }

kind { name = "check box clicked", fire = tap, on = method("addClickEventListener"),
       make = function() return XCheckBox:create("xui_red.png", "xui_green.png", false) end }

for _, j in ipairs({
    { "XJoystick", function() return XJoystick:create("joy_bg.png", "joy_thumb.png", false) end, "addJoystickEventListener" },
    { "ccui.Joystick", function() return ccui.Joystick:create("joy_bg.png", "joy_thumb.png", 0) end, "addEventListener" },
}) do
    for _, e in ipairs({ { 0, "began", tap }, { 1, "holding", hold(8) }, { 2, "ended", tap } }) do
        kind { name = j[1] .. " " .. e[2], make = j[2], fire = e[3], on = method(j[3], e[1]) }
    end
end

-- The input box opens inside the tap's end; the test host answers it.
for _, e in ipairs({ { 4, "editing began" }, { 5, "text changed" }, { 6, "editing ended" } }) do
    kind { name = "edit box " .. e[2], fire = tap, on = method("addEditBoxEventListener", e[1]),
           make = function()
               return XEditBox:create({ width = 100, height = 30 }, "xui_red.png", { x = 0, y = 0, width = 0, height = 0 }, false)
           end }
end

-- The bar moves toward its percent frame by frame: the listener acts at a
-- step of the move.
kind { name = "loading bar step", make = function() return XLoadingBar:create("xui_red.png", false) end,
       on = function(r, act) r.object:addLoadingEventListener(function(_, p) if p > 0 and p < 80 then act() end end) end,
       fire = function(r) r.object:setPercent(80, 400) end }

-- An animation of three frames whose sheet is read anew for each row, so that
-- its start comes from the load's completion.
for _, e in ipairs({ { 0, "start" }, { 1, "frame" }, { 2, "stop" } }) do
    kind { name = "animation " .. e[2], wait = 5,
           make = function()
               local s = AnimateSprite:create()
               s:setIsUpdateCallback(true)
               return s
           end,
           on = function(r, act)
               r.object:addEventListener(function(_, ev, frame) if ev == e[1] and (ev ~= 1 or frame == 1) then act() end end)
           end,
           fire = function(r)
               AdapterToLua:clearUnusedAnimate(false)
               ResourceMgr:getInstance():clearUnused(false)
               r.object:setAnimate(r.ctx.sheet, "rr_run", 1, 2 * r.ctx.dt, false)
           end }
end

-- Loads for a sprite that waits for them; each finishes on a coming frame.
for _, e in ipairs({ { "texture", "asyncLoadTexture" }, { "sheet", "asyncLoadPlist" } }) do
    local function load(r, callback)
        local rm = ResourceMgr:getInstance()
        rm[e[2]](rm, e[1] == "sheet" and r.ctx.sheet or "joy_bg.png", callback)
    end
    kind { name = e[1] .. " load", wait = 5, make = function() return cc.Sprite:create() end,
           service = function() ResourceMgr:destroyInstance() end,
           on = function(r, act) r.loaded = act end,
           fire = function(r) load(r, r.loaded) end,
           again = function(r) load(r, function() end) end }
end

-- HTTP tasks: the object is the task, held only by the script.
for _, e in ipairs({
    { "download", HttpDownloader, function(c, t) t:addRequest(c.http .. "/files/data.txt", "", 10) end },
    { "request", HttpRequester, function(c, t) t:addRequest(c.http .. "/echo?", "a=1", 10) end },
    { "upload", HttpUploader, function(c, t) t:addRequest(c.http .. "/put/up.txt", c.upload, 10) end },
}) do
    kind { name = "HTTP " .. e[1], task = true, wait = 5,
           make = function()
               local t = e[2]:create()
               t:retain()
               return t
           end,
           on = method("setCallback"),
           fire = function(r) e[3](r.ctx, r.object) end }
end

-- Network handlers, for a node that shows the connection. The echo server
-- answers what it is sent; the closing one hangs up at once.
local function net() return GameNetManager:getInstance() end
local function destroyNet() GameNetManager:destroyInstance() end
local function connect(port) return function(r) net():connectAsyn("127.0.0.1", r.ctx[port], 3000) end end
local function connected(r, then_)
    return function(ok, _, id)
        if ok == 1 then r.ids[#r.ids + 1] = id end
        if then_ then then_(id) end
    end
end
kind { name = "network connect", wait = 5, make = node, service = destroyNet, fire = connect("echoPort"),
       on = function(r, act) net():setConnectHandler(connected(r, act)) end }
kind { name = "network receive", wait = 5, make = node, service = destroyNet, fire = connect("echoPort"),
       on = function(r, act)
           net():setConnectHandler(connected(r, function(id)
               local m = MsgHandler:getInstance()
               m:WriteBegin()
               m:SetSendMsgType(7)
               m:WriteInt(1)
               m:Send(id)
           end))
           net():setRecvHandler(function() act() end)
       end }
kind { name = "network disconnect", wait = 5, make = node, service = destroyNet, fire = connect("closePort"),
       on = function(r, act)
           net():setConnectHandler(connected(r))
           net():setDisconnectHandler(function() act() end)
       end }

-- A console command the script added, typed into the console.
kind { name = "console command", make = node,
       on = function(r, act) r.ctx.console:addCommand({ name = "reentrant", help = "acts on its row" }, function() act() end) end,
       fire = function(r) r.ctx.command("reentrant") end }

-- The update handler, and a function of the scheduler, each called on
-- the coming frames.
kind { name = "update handler", make = node, fire = function() end,
       on = function(_, act) AdapterToLua:getInstance():setUpdateHandler(function() act() end) end }
local function once(f)
    local scheduler = cc.Director:getInstance():getScheduler()
    local entry
    entry = scheduler:scheduleScriptFunc(function()
        scheduler:unscheduleScriptEntry(entry)
        f()
    end, 0, false)
end
kind { name = "scheduled function", make = node,
       on = function(r, act) r.tick = act end,
       fire = function(r) once(r.tick) end,
       again = function() once(function() end) end }

return M
