-- Builds the demo's world and runs it: the map and its terrain, the walking
-- character, the camera following it, the status line and the ping.
local Walker = require("scripts/demo/walker")
local Ping = require("scripts/demo/ping")
local Controls = require("scripts/demo/controls")

local M = {}

local MAP = "res/map/1.xml"
local HERO_SHEET = "res/sheet/hero.sheet"
local UI_SHEET = "res/sheet/ui.sheet"
local SPARKS = "res/particle/sparks.plist"
local FONT = "res/font/DejaVuSans.ttf"
local VIEW_W, VIEW_H = 960, 640

-- The open cell nearest a point of the map's open upper left part, searched
-- ring by ring.
local function startCell(map)
    local cx, cy = math.floor(map:getLogicWidth() * 0.3), math.floor(map:getLogicHeight() * 0.7)
    for r = 0, math.max(cx, cy) do
        for dy = -r, r do
            for dx = -r, r do
                if math.max(math.abs(dx), math.abs(dy)) == r and map:getZoneInfo(cx + dx, cy + dy) ~= ZONE_TYPE_BLOCK then
                    return cx + dx, cy + dy
                end
            end
        end
    end
    return cx, cy
end

local CLICK_USAGE = "Usage: click x y (a point of the screen, in design pixels)"
-- A typed click is a point on or near the screen; the bound keeps wild
-- numbers such as 1e300 out of the map's integer cell numbers.
local CLICK_RANGE = 100000

-- The point of the console's "click x y", or nil: exactly two numbers, each
-- finite and within CLICK_RANGE.
local function clickPoint(args)
    local words = {}
    for word in args:gmatch("%S+") do words[#words + 1] = word end
    if #words ~= 2 then return nil end
    local x, y = tonumber(words[1]), tonumber(words[2])
    -- Written so that "nan" fails too: it compares false with everything.
    if not (x and y and math.abs(x) <= CLICK_RANGE and math.abs(y) <= CLICK_RANGE) then return nil end
    return x, y
end

-- options.onArrive(x, y): told each cell a walk ends on (the tests listen).
function M.start(options)
    options = options or {}
    local app = { frames = 0, fps = 0 }
    local director = cc.Director:getInstance()
    local scene = AdapterToLua:GetGameScene()
    scene:SetViewRect({ x = 0, y = 0, width = VIEW_W, height = VIEW_H })

    local map = GameMap:create(scene)
    map:retain()  -- the demo's for its whole run
    if not map:load(MAP) then
        print("the demo's map is missing: build the demo_assets target")
        return app
    end
    app.map, app.scene = map, scene

    local rm = ResourceMgr:getInstance()
    rm:loadPlist(HERO_SHEET)
    rm:loadPlist(UI_SHEET)

    -- The walk plays all the time: an idle character marks time.
    local sprite = AnimateSprite:create(HERO_SHEET, "hero", 2147483647, 0.1, false)
    sprite:setStart()
    scene:addChildToRenderGroup(sprite, GRQ_SCENE_OBJ)
    local x, y = startCell(map)
    app.walker = Walker.new(map, sprite, x, y, function(ax, ay)
        print(string.format("arrived %d,%d zone %d", ax, ay, map:getZoneInfo(ax, ay)))
        if options.onArrive then options.onArrive(ax, ay) end
    end)
    -- Sparks beside the start, in the world's particle group.
    local sparks = ParticleSystemCommon:create(SPARKS)
    if sparks then
        local wx, wy = Walker.cellCentre(x + 2, y)
        sparks:setPosition(wx, wy)
        scene:addChildToRenderGroup(sparks, GRQ_DEFAULT_PS)
    end
    print(string.format("start %d,%d of %dx%d", x, y, map:getLogicWidth(), map:getLogicHeight()))

    local status = cc.Label:createWithTTF("", FONT, 16, { width = VIEW_W - 20, height = 24 }, 0, 1)
    status:setPosition(VIEW_W / 2, VIEW_H - 16)
    status:enableShadow()
    scene:addChildToRenderGroup(status, GRQ_UI)
    app.status = status

    local pingText = "no server"
    app.ping = Ping.new(function(text) pingText = text end)

    -- A click at a point of the screen (design pixels, origin bottom-left).
    function app.click(sx, sy)
        local w = scene:screenToWorld({ x = sx, y = sy })
        local cx, cy = Walker.cellAt(w.x, w.y)  -- screenToWorld undoes the camera scale
        local ok, tx, ty = app.walker:clickCell(cx, cy)
        print(string.format("click %d,%d cell %d,%d zone %d walk %s to %d,%d", sx, sy, cx, cy,
                            map:getZoneInfo(cx, cy), tostring(ok), tx, ty))
        return ok, tx, ty
    end
    -- The console's "click x y" does the same, for driving the demo by hand;
    -- anything else a hand may type gets the usage line in the log.
    director:getConsole():addCommand({ name = "click", help = "click x y: a click at that screen point" },
        function(fd, args)
            local sx, sy = clickPoint(args)
            if sx then
                app.click(sx, sy)
            else
                print(CLICK_USAGE)
            end
        end)

    app.controls = Controls.create(scene, VIEW_W, VIEW_H, map, app.click)

    local fpsClock, fpsFrames = 0, 0
    local function follow()
        local wx, wy = app.walker:worldPosition()
        map:setViewCenterPoint(wx, wy)
    end
    follow()

    AdapterToLua:getInstance():setUpdateHandler(function(dt)
        app.frames = app.frames + 1
        app.walker:update(dt)
        if app.controls.follow then follow() end
        app.ping.update()
        fpsClock, fpsFrames = fpsClock + dt, fpsFrames + 1
        if fpsClock >= 0.5 then
            app.fps = fpsFrames / fpsClock
            fpsClock, fpsFrames = 0, 0
        end
        local tc = director:getTextureCache()
        status:setString(string.format("%.0f fps   textures %d KB   refs %d   cell %d,%d   scale %.2f   %s",
            app.fps, math.floor(tc:getTotalBytes() / 1024), AdapterToLua:getRefCount(), app.walker.x,
            app.walker.y, map:getCameraScale(), pingText))
        if options.update then options.update(app, dt) end
    end)
    return app
end

return M
