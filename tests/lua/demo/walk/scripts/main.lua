-- The demo itself, headless for 600 frames, clicked at screen points: a walk
-- to an open cell ends on it along the found points, a click on a blocked
-- cell stops short of the block, and the character never stands on one.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("demo", { x = 0, y = 0, width = 960, height = 640 }))
d:getOpenGLView():setDesignResolutionSize(960, 640, 2)
cc.FileUtils:getInstance():addSearchPath(os.getenv("DORV_DEMO_ASSETS"))

local found, Walker = pcall(require, "scripts/demo/walker")
if not found then
    print("no demo scripts", Walker)
    AdapterToLua:endGame()
    return
end
local arrivals = {}
local app
local plan, step = {}, 1

local function screenOf(cx, cy)
    local wx, wy = Walker.cellCentre(cx, cy)
    local view = app.scene:GetViewRect()
    local s = app.map:getCameraScale()
    return wx * s - view.x, wy * s - view.y
end

-- An open cell with a path to it, or a blocked one whose line walk moves.
local function reachable(cx, cy, blocked)
    local map, x, y = app.map, app.walker.x, app.walker.y
    if blocked then
        local e = map:getLineEndPoint(x, y, cx, cy)
        cx, cy = math.floor(e.x), math.floor(e.y)
        if cx == x and cy == y then return false end
    end
    return map:findPath({ x = x, y = y }, { x = cx, y = cy }, 0) > 0
end

-- The first cell on a ring around the character that is open (or blocked)
-- and lies on screen.
local function findCell(wantBlocked, radius)
    local map, x, y = app.map, app.walker.x, app.walker.y
    for r = radius, 15 do
        for dy = -r, r do
            for dx = -r, r do
                local cx, cy = x + dx, y + dy
                local blocked = map:getZoneInfo(cx, cy) == ZONE_TYPE_BLOCK
                local sx, sy = screenOf(cx, cy)
                if math.max(math.abs(dx), math.abs(dy)) == r and blocked == wantBlocked and sx > 0 and sy > 0
                    and sx < 960 and sy < 640 and reachable(cx, cy, wantBlocked) then
                    return cx, cy
                end
            end
        end
    end
end

local socket = require("socket")
local console
local onBlock = false
app = require("scripts/demo/app").start({
    onArrive = function(x, y) arrivals[#arrivals + 1] = { x, y } end,
    update = function(app, dt)
        if app.map:getZoneInfo(app.walker.x, app.walker.y) == ZONE_TYPE_BLOCK then onBlock = true end
        local f = app.frames
        if f == 10 then
            local cx, cy = findCell(false, 6)
            -- The walk the map's points give, cell by cell, for comparison.
            local n = app.map:findPath({ x = app.walker.x, y = app.walker.y }, { x = cx, y = cy }, 0)
            local corners = {}
            for i = 0, n - 1 do
                local p = app.map:getFindPathPoint(i)
                corners[#corners + 1] = p.x .. "," .. p.y
            end
            local ok = app.click(screenOf(cx, cy))
            plan.open = { cx, cy }
            plan.corners = corners
            plan.visited = {}
            print("open click", ok, cx, cy, n)
        elseif plan.open and not plan.openDone then
            local v = plan.visited
            local last = v[#v]
            if not last or last[1] ~= app.walker.x or last[2] ~= app.walker.y then
                v[#v + 1] = { app.walker.x, app.walker.y }
            end
            if not app.walker:isWalking() then
                plan.openDone = true
                -- Every corner of the found path is a cell the walk passed, in order.
                local k, inOrder = 1, true
                for _, c in ipairs(plan.corners) do
                    while k <= #v and (v[k][1] .. "," .. v[k][2]) ~= c do k = k + 1 end
                    if k > #v then inOrder = false end
                end
                print("open walk", app.walker.x == plan.open[1] and app.walker.y == plan.open[2], inOrder,
                      #arrivals)
            end
        elseif plan.openDone and not plan.blocked then
            local cx, cy = findCell(true, 3)
            local ok, tx, ty = app.click(screenOf(cx, cy))
            plan.blocked, plan.lineEnd = { cx, cy }, { tx, ty }
            print("blocked click", cx ~= nil, ok)
        elseif plan.blocked and not plan.blockedDone and not app.walker:isWalking() then
            plan.blockedDone = true
            local x, y = app.walker.x, app.walker.y
            print("blocked walk", x ~= plan.blocked[1] or y ~= plan.blocked[2],
                  app.map:getZoneInfo(x, y) ~= ZONE_TYPE_BLOCK, x == plan.lineEnd[1] and y == plan.lineEnd[2])
            -- Taps through the console, which press like the mouse: the zoom
            -- button first, then a cell of the map.
            console = socket.tcp()
            console:settimeout(5)
            local ok, err = console:connect("127.0.0.1", 49492)
            print("console", ok, err)
            local b = app.controls.buttons.plus
            plan.before = { x, y }
            console:send(string.format("touch tap %d %d\n", b:getPositionX(), b:getPositionY()))
            plan.tapFrame = f
        elseif plan.tapFrame and not plan.zoomed and app.map:getCameraScale() ~= 1 then
            plan.zoomed = true
            print("zoom tap", app.map:getCameraScale(),
                  app.walker.x == plan.before[1] and app.walker.y == plan.before[2], app.walker:isWalking())
            local cx, cy = findCell(false, 4)
            plan.tapped = { cx, cy }
            console:send(string.format("touch tap %d %d\n", screenOf(cx, cy)))
        elseif plan.tapped and not plan.tapDone and app.walker.x == plan.tapped[1] and app.walker.y == plan.tapped[2] then
            plan.tapDone = true
            print("map tap reached", plan.tapped[1], plan.tapped[2], app.status:getString():match("scale 1%.25") ~= nil)
        end
        -- At least 600 frames; the console's taps arrive in real time, and
        -- headless frames may be quicker than that.
        if f >= 600 and (plan.tapDone or f >= 200000) and not plan.ended then
            plan.ended = true
            print("after 600 frames", plan.blockedDone == true, onBlock, app.status:getString():match("fps") ~= nil)
            if console then console:close() end
            AdapterToLua:endGame()
        end
    end,
})
