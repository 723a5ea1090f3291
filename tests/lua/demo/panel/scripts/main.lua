-- The demo's widget panel: its widgets are there, its button closes it, and
-- closing and reopening it 100 times leaves the reference total where it was.
-- The demo's own total still climbs in its first frames, with the panel left
-- alone, so a first round of 100 sets the level and a second must keep it.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("demo", { x = 0, y = 0, width = 960, height = 640 }))
d:getOpenGLView():setDesignResolutionSize(960, 640, 2)
cc.FileUtils:getInstance():addSearchPath(os.getenv("DORV_DEMO_ASSETS"))

local socket = require("socket")
local console
local plan = { rounds = {} }
local SETTLE = 5  -- frames for each removal's release to run

-- 100 closes and reopens, one of each a frame, then the total once settled.
local function round(app, f)
    local r = plan.current
    if r.cycle < 100 then
        app.controls.panel.toggle()
        app.controls.panel.toggle()
        r.cycle = r.cycle + 1
        r.last = f
    elseif f == r.last + SETTLE then
        r.refs = AdapterToLua:getRefCount()
        plan.rounds[#plan.rounds + 1] = r.refs
        plan.current = nil
    end
end

require("scripts/demo/app").start({
    update = function(app, dt)
        local f, panel = app.frames, app.controls.panel
        if f == 5 then
            local w = panel.widgets
            print("widgets", #w.list:getItems(), w.pages:getPageCount(), w.rich:getInnerContainerSize().width > 0,
                  w.edit ~= nil)
            -- The panel button pressed like the mouse, through the console.
            console = socket.tcp()
            console:settimeout(5)
            print("console", console:connect("127.0.0.1", 49492))
            local b = app.controls.buttons.panel
            console:send(string.format("touch tap %d %d\n", b:getPositionX(), b:getPositionY()))
            plan.tapped = true
        elseif plan.tapped and not plan.closed and not panel.widgets then
            plan.closed = f
            print("button closes", panel.toggle())
        elseif plan.closed and f == plan.closed + SETTLE then
            plan.current = { cycle = 0 }
        elseif plan.current then
            round(app, f)
        elseif #plan.rounds == 1 and not plan.ended then
            plan.current = { cycle = 0 }
        elseif #plan.rounds == 2 and not plan.ended then
            plan.ended = true
            local a, b = plan.rounds[1], plan.rounds[2]
            print("refs after 100 reopens", b == a, b - a, panel.widgets ~= nil)
            console:close()
            AdapterToLua:endGame()
        end
        if f >= 100000 and not plan.ended then AdapterToLua:endGame() end
    end,
})
