-- Every composite widget keeps working after a script takes its children
-- away, in each way a script can: every method of its class, a frame's
-- visit, and touches through the real dispatch must neither crash nor reach
-- a child the widget no longer holds. The rows come from one file per family;
-- each row makes its widget and gives one call for every method of its class
-- table (the driver fails a row whose class has a method without a call).
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("ownership", { x = 0, y = 0, width = 320, height = 240 }))
local scene = AdapterToLua:GetGameScene()
local consoleClient = require("support/console")

-- What every row may use: fixture images, the font, the centre it is drawn at.
local ctx = {
    img = "xui_green.png",
    img2 = "xui_red.png",
    font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    x = 160, y = 120,
}

local rows = {}
for _, family in ipairs({ "scripts/rows_ccui", "scripts/rows_xui" }) do
    local ok, list = pcall(require, family)
    if ok then
        for _, row in ipairs(list) do rows[#rows + 1] = row end
    else
        print("ownership error no rows " .. family .. ": " .. tostring(list))
    end
end

-- The ways a script takes a composite's children away.
local removals = {
    { "removeAllChildren", function(w) w:removeAllChildren() end },
    { "removeChildByTag 0", function(w) w:removeChildByTag(0) end },
    { "removeChildByTag -1", function(w) w:removeChildByTag(-1) end },
    { "removeChild each", function(w)
        local kids = {}
        for _, c in ipairs(w:getChildren()) do kids[#kids + 1] = c end
        for _, c in ipairs(kids) do w:removeChild(c) end
    end },
}

local function classTable(path)
    local t = _G
    for part in path:gmatch("[^.]+") do t = t and rawget(t, part) end
    return t
end

-- Names of a class table that are not methods of an instance.
local notMethods = { new = true, delete = true, new_local = true, tolua_ubox = true }

local failures = 0
local function fail(text)
    failures = failures + 1
    print("ownership error " .. text)
end

local function covered(row)
    local t = classTable(row.class)
    if not t then return fail(row.class .. " has no class table") end
    for name, v in pairs(t) do
        if type(v) == "function" and not name:match("^__") and not notMethods[name]
            and not row.calls[name] and not (row.skip and row.skip[name]) then
            fail(row.class .. " lacks a call of " .. name)
        end
    end
end

local co = coroutine.create(function()
    local function frames(n) for _ = 1, n do coroutine.yield() end end
    local console = consoleClient.connect()
    if not console then fail("no console") end
    consoleClient.waitPrompt(console)  -- the greeting's
    local function send(line)
        console:send(line .. "\n")
        consoleClient.waitPrompt(console)
    end
    for _, row in ipairs(rows) do
        covered(row)
        for _, removal in ipairs(removals) do
            local w = row.make(ctx)
            w:setAnchorPoint({ x = 0.5, y = 0.5 })
            w:setPosition(ctx.x, ctx.y)
            scene:addChildToRenderGroup(w, GRQ_UI)
            frames(2)  -- drawn once whole, and out of the pool
            print("ownership try " .. row.class .. " " .. removal[1])
            removal[2](w)
            frames(1)
            -- Each call twice: once before a visit, once after.
            for pass = 1, 2 do
                local names = {}
                for name in pairs(row.calls) do names[#names + 1] = name end
                table.sort(names)
                for _, name in ipairs(names) do
                    local ok, err = pcall(row.calls[name], w, ctx)
                    if not ok then fail(row.class .. ":" .. name .. " after " .. removal[1] .. ": " .. tostring(err)) end
                end
                frames(1)
            end
            send(string.format("touch tap %d %d", ctx.x, ctx.y))
            frames(2)
            send(string.format("touch swipe %d %d %d %d 4", ctx.x, ctx.y, ctx.x + 60, ctx.y - 40))
            frames(7)
            w:removeFromParent()
            frames(1)
        end
        print("ownership row " .. row.class)
    end
    console:close()
end)

local ended = false
AdapterToLua:getInstance():setUpdateHandler(function()
    if ended then return end
    local ok, err = coroutine.resume(co)
    if not ok then fail("driver: " .. tostring(err)) end
    if coroutine.status(co) == "dead" then
        print(string.format("ownership done %d rows, %d failures", #rows, failures))
        ended = true
        AdapterToLua:endGame(false)
    end
end)
