-- The animated sprite's Lua class: the generated methods with their counts and
-- conversions, its listener with the handler registry's references, a sheet
-- played through to its stop, the animation cache's two script utilities, and
-- the particle system whose world ends at its render group.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("anim", {x = 0, y = 0, width = 64, height = 64}))
local scene = AdapterToLua:GetGameScene()
local fc = cc.SpriteFrameCache:getInstance()
local rm = ResourceMgr:getInstance()

local function names(t)
    local out = {}
    for k, v in pairs(t) do
        if type(v) == "function" and not k:match("^[_.]") then out[#out + 1] = k end
    end
    table.sort(out)
    return table.concat(out, " ")
end
print("names", names(AnimateSprite))
print("adapter", type(AdapterToLua.setAnimateDelayClearTime), type(AdapterToLua.clearUnusedAnimate))

local fresh = AnimateSprite:new()
print("new", tolua.type(fresh), fresh:getLoops(), fresh:getFrameInterval(), fresh:getCurrFrame(),
      fresh:getTexture() == nil)
AnimateSprite:new(1)
AnimateSprite:create("ui/run.sheet", "lua_run")
AnimateSprite:create("ui/run.sheet", "lua_run", 1, 0.1, 3)
local s = AnimateSprite:create()
print("create", tolua.type(s), s:isStart())
print("refused", s:setAnimate("ui/run.sheet", "lua_run", 0, 0.1, false),
      s:setAnimate("ui/run.sheet", "lua_run", 1, 0, false))
s:setLoops(3)
local three = s:getLoops()
s:setLoops(-1)
s:setElapsed(0.5)
s:setFrameInterval(0.1)
print("values", three, s:getLoops(), s:getElapsed(), s:getFrameInterval())
print("empty", s:isClick(0, 0), s:getHeight(), s:getTotalCount())
s:isClick(1)
s:draw(nil, {})
s:setAnimate("a", "b", 1, 0.1)
print("receiver", select(2, pcall(AnimateSprite.setStart, 5)))
print("listener nil", select(2, pcall(s.addEventListener, s, nil)))
s:addEventListener()

-- A sheet in the data folder: the picture, its frame table and the trailer.
local data = cc.FileUtils:getInstance():getWritablePath() .. "files/main/data/"
UtilEx:makeDirectory(data .. "ui")
local f = io.open(cc.FileUtils:getInstance():fullPathForFilename("a.png"), "rb")
local png = f:read("*a")
f:close()
local tableText = "frames\nlua_run_01.png|0|0|1|1|0|0|1|1|0\nlua_run_02.png|1|0|1|1|0|0|1|1|0\n" ..
    "lua_run_03.png|0|1|1|1|0|0|1|1|0\n\n"
f = io.open(data .. "ui/run.sheet", "wb")
f:write(png, tableText, string.format("%08X____", #tableText))
f:close()

local refs = debug.getregistry()["toluafix_refid_function_mapping"]
local function handlerCount()
    local n = 0
    for _ in pairs(refs) do n = n + 1 end
    return n
end
baseRefs = handlerCount()

local runner = AnimateSprite:create("ui/run.sheet", "lua_run", 1, 0.125, true)
runner:setIsUpdateCallback(true)
runner:addEventListener(function() print("replaced listener heard") end)
local heard = {}
local stopped = false
runner:addEventListener(function(sprite, event, frame)
    heard[#heard + 1] = event .. ":" .. frame
    if event == 0 then
        print("start", sprite:isStart(), sprite:getTotalCount(), sprite:isFlipX(), sprite:getHeight(),
              sprite:isClick(0, 0), sprite:isClick(5, 5))
    elseif event == 2 then
        stopped = true
        print("events", tolua.type(sprite), sprite == runner, table.concat(heard, " "))
    end
end)
print("refs after two listeners", handlerCount() - baseRefs)
scene:addChildToRenderGroup(runner, GRQ_SCENE_OBJ)

local group = scene:ensureRenderGroup(GRQ_DEFAULT_PS)
group:setPosition(-100, -50)
group:setScale(2)
print("bad particles", ParticleSystemCommon:create("nothing.plist"))
local ps = ParticleSystemCommon:create("spark.plist")
ps:setPosition(10, 10)
group:addChild(ps)
local m = ps:getNodeToWorldTransform()
print("particles", tolua.type(ps), #m, m[1], m[6], m[13], m[14])
-- Under a plain node in the group: that node's transform counts, the group's not.
local holder = cc.Node:create()
holder:setPosition(3, 4)
group:addChild(holder)
local inner = ParticleSystemCommon:create("spark.plist")
inner:setPosition(10, 10)
holder:addChild(inner)
local n = inner:getNodeToWorldTransform()
print("nested", n[13], n[14])

-- The sheet loads on the loader threads: a busy machine may take many
-- frames, so the case gives up by the clock, well inside the run's limit.
local step, started = 0, os.time()
AdapterToLua:getInstance():setUpdateHandler(function(dt)
    step = step + 1
    if step >= 600 and os.time() - started >= 20 and not done then
        print("no stop heard", table.concat(heard, " "))
        AdapterToLua:endGame(true)
    elseif stopped and not cleared then
        cleared = true
        -- The info still holds the sheet; after the cache lets go, the resource
        -- manager may drop it.
        rm:clearUnused(false)
        print("held by the animation", fc:getSpriteFrame("lua_run_01.png") ~= nil)
        runner:removeFromParent()
        runner = nil
    elseif cleared and not done then
        done = true
        print("refs after the sprite went", handlerCount() - baseRefs)
        AdapterToLua:setAnimateDelayClearTime(1000)
        AdapterToLua:clearUnusedAnimate(true)
        rm:clearUnused(false)
        print("kept by the delay", fc:getSpriteFrame("lua_run_01.png") ~= nil)
        AdapterToLua:clearUnusedAnimate(false)
        rm:clearUnused(false)
        print("dropped", fc:getSpriteFrame("lua_run_01.png") == nil)
        AdapterToLua:endGame(false)
    end
end)
baseRefs = baseRefs + 1  -- the update handler's own reference
