-- The game scene, its render groups and a map, driven from the scripts; then
-- a restart, which empties the scene and keeps its view.
local d = cc.Director:getInstance()
if not d:getOpenGLView() then
    d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 960, height = 640}))
end
local adapter = AdapterToLua:getInstance()
local runs = (tonumber(adapter:getDataCache("runs")) or 0) + 1
adapter:setDataCache("runs", tostring(runs))
local scene = AdapterToLua:GetGameScene()

local function pt(p) return string.format("%g,%g", p.x, p.y) end
local function rect(r) return string.format("%g,%g,%g,%g", r.x, r.y, r.width, r.height) end
local function size(s) return string.format("%gx%g", s.width, s.height) end

if runs == 2 then
    print("after restart", scene:getChildrenCount(), scene:getRenderGroup(GRQ_SCENE_OBJ), rect(scene:GetViewRect()),
          size(scene:getWorldSize()), pt(scene:screenToWorld({x = 0, y = 0})))
    AdapterToLua:endGame()
    return
end

-- The scene made at launch, before the scripts made the window.
print("scene", tolua.type(scene), rect(scene:GetViewRect()))
local node = cc.Node:create()
scene:addChild(node)
scene:addChild(node, 5)
scene:addChild(node, 5, 7)
print("direct children", scene:getChildrenCount(), node:getParent())
scene:addChild()
scene:addChild(node, 1, 2, 3)

print("before use", scene:getRenderGroup(40))
local objects = scene:ensureRenderGroup(GRQ_SCENE_OBJ)
print("ensured", tolua.type(objects), objects:getGroupID(), objects:getTag(), objects:getLocalZOrder(),
      scene:ensureRenderGroup(40) == objects, scene:getRenderGroup(40) == objects)
print("negative", scene:ensureRenderGroup(-1), scene:getRenderGroup(-1))
scene:addChildToRenderGroup(node, -1)
print("not added", node:getParent())
scene:addChildToRenderGroup(node, GRQ_BLOCK)
print("added", node:getParent() == scene:getRenderGroup(GRQ_BLOCK), scene:getChildrenCount())
-- Pushed as a plain node or scene, each still arrives as its own class.
print("pushed as", tolua.type(node:getParent()), tolua.type(node:getParent():getParent()),
      tolua.type(d:getRunningScene()), d:getRunningScene() == scene)

local made, created = RenderGroup:new(30), RenderGroup:create(30)
print("groups", tolua.type(made), made:getGroupID(), created:getGroupID(), made:canMove())
made:setCanMove(false)
made:setNeedSort(false)
made:sortAllChildren()
print("cannot move", made:canMove())
RenderGroup:new()
RenderGroup.new(30)
GameScene:create(1)
local ok, err = pcall(objects.canMove, nil)
print("nil receiver", err)

local p = {x = 10, y = 20}
local w = scene:screenToWorld(p)
print("screenToWorld", pt(w), pt(p), w ~= p)
scene:setCameraScale(0)
scene:setCameraScale(-2)
print("scale ignored", pt(scene:screenToWorld({x = 4, y = 6})))

-- The map.
scene:SetViewRect({x = 0, y = 0, width = 960, height = 640})
local map = GameMap:create(scene)
map:retain()
print("map", tolua.type(map), map:getZoneInfo(0, 0), map:getLogicWidth())
print("load", map:load("map/small.xml"), map:getLogicWidth(), map:getLogicHeight(), size(scene:getWorldSize()))
print("bad load", map:load("map/bad.xml"), map:getLogicWidth())
print("zones", map:getZoneInfo(-1, 0), map:getZoneInfo(1, 0), map:getZoneInfo(0, 1))
map:setZoneInfo(1, 0, 97)
local marked = map:getZoneInfo(1, 0)
map:setZoneInfo(1, 0, ZONE_TYPE_SAFE)
map:resetZoneInfo(1, 0)
print("zone marks", marked, map:getZoneInfo(1, 0))

print("no path", map:findPath({x = 3, y = 4}, {x = 3.9, y = 4.2}, 0), pt(map:getFindPathPoint(0)))
local n = map:findPath({x = 0.5, y = 0}, {x = 3, y = 3.9}, 0)
local points = {}
for i = 0, n - 1 do points[#points + 1] = pt(map:getFindPathPoint(i)) end
print("path", n, table.concat(points, " "), pt(map:getFindPathPoint(n)))
print("blocked goal", map:findPath({x = 0, y = 0}, {x = 0, y = 3}, 0), pt(map:getFindPathPoint(-1)))
map:findPath({x = 0, y = 0}, {x = 3, y = 3})
print("near", map:findPath({x = 3, y = 1}, {x = 3, y = 3}, 2.5), pt(map:getFindPathPoint(1)))

print("lines", pt(map:getLineEndPoint(3, 0, 3.5, 0)), pt(map:getLineEndPoint(0, 0, 0, 3)),
      pt(map:getLineEndPoint(3, 0, 3, 3)))
map:setIgnoreBlock(true)
print("ignoring blocks", map:getIgnoreBlock(), pt(map:getLineEndPoint(0, 0, 5000, -3)))
map:setIgnoreBlock(false)

local ui = scene:ensureRenderGroup(GRQ_UI)
map:setViewCenterPoint(900, 100)
print("centred", rect(scene:GetViewRect()), objects:getPositionX(), objects:getPositionY(), ui:getPositionX())
map:setCameraScale(2)
map:setCameraScale(-1)
print("camera", map:getCameraScale(), objects:getScale(), ui:getScale(), size(scene:getWorldSize()))
map:update(0.5)
print("cast", tolua.type(tolua.cast(map, "GameMap")))
print("loose", tolua.type(GameMap:create(nil)))

map:cleanUp()  -- our reference; the map goes when the frame's pool drains
local frames = 0
adapter:setUpdateHandler(function()
    frames = frames + 1
    if frames == 2 then
        local ok, err = pcall(map.getLogicWidth, map)
        print("after cleanUp", ok, err)
        AdapterToLua:restart()
    end
end)
