-- The sprite frame cache's Lua class: sheets, frames by name and alias,
-- the removals, and the parsed-sheet cache that reads a sheet once.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("frames", {x = 0, y = 0, width = 64, height = 64}))
local fc = cc.SpriteFrameCache:getInstance()
print("type", tolua.type(fc), fc == cc.SpriteFrameCache:getInstance())

local names = {}
for k, v in pairs(cc.SpriteFrameCache) do
    if type(v) == "function" and not k:match("^[_.]") then names[#names + 1] = k end
end
table.sort(names)
print("names", table.concat(names, " "))

fc:addSpriteFrames("sheet/a.plist")
local turned = fc:getSpriteFrame("turned")
print("turned", tolua.type(turned), turned:isRotated(), turned:getRect().width, turned:getOffset().y,
    turned:getOriginalSize().width)
local s = cc.Sprite:createWithSpriteFrameName("turned")
print("sprite", tolua.type(s), s:getContentSize().width, s:getTextureRect().width)
s:setSpriteFrame("plain")
print("switched", s:getTextureRect().width, s:getTexture() == turned:getTexture())

-- Format 3 on a texture given as an object, and as a file name.
local tex = d:getTextureCache():addImage("sheet/a.png")
fc:addSpriteFrames("sheet/b.plist", tex)
print("alias", fc:getSpriteFrame("three again") == fc:getSpriteFrame("three"), fc:getSpriteFrame("three"):getRect().height)
fc:removeSpriteFramesFromFile("sheet/b.plist")
fc:addSpriteFrames("sheet/b.plist", "sheet/a.png")
print("by name", fc:getSpriteFrame("three") ~= nil)

-- The sheet changes on disk: the run keeps what it parsed until the parsed
-- sheets are cleared.
local path = cc.FileUtils:getInstance():fullPathForFilename("sheet/a.plist")
local f = io.open(path, "w")
f:write("<plist><dict><key>frames</key><dict/></dict></plist>")
f:close()
fc:removeSpriteFrames()
print("removed", fc:getSpriteFrame("plain") == nil)
fc:addSpriteFrames("sheet/a.plist")
print("again", fc:getSpriteFrame("plain") ~= nil)
fc:clearPlistValueMap(1)
print("kept", fc:getSpriteFrame("plain") ~= nil)
fc:clearPlistValueMap()
fc:removeSpriteFrames()
fc:addSpriteFrames("sheet/a.plist")
print("reread", fc:getSpriteFrame("plain") == nil)

local mine = cc.SpriteFrame:createWithTexture(tex, {x = 0, y = 0, width = 2, height = 2})
fc:addSpriteFrame(mine, "mine")
print("mine", fc:getSpriteFrame("mine") == mine)
fc:removeSpriteFrameByName("mine")
print("gone", fc:getSpriteFrame("mine") == nil)
fc:addSpriteFrame(cc.SpriteFrame:createWithTexture(tex, {x = 0, y = 0, width = 2, height = 2}), "other")
fc:removeSpriteFramesFromTexture(tex)
print("by texture", fc:getSpriteFrame("other") == nil)
fc:removeSpriteFramesFromFile("sheet/missing.plist")
fc:removeUnusedSpriteFrames()
print("init", fc:init())
print("counts", select("#", fc:addSpriteFrames()), select("#", fc:getSpriteFrame()))

cc.SpriteFrameCache:destroyInstance()
print("new", cc.SpriteFrameCache:getInstance():getSpriteFrame("three") == nil)
d:getScheduler():scheduleScriptFunc(function() d:endToLua() end, 0, false)
