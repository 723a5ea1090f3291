-- The texture cache's Lua class, through the director's cache.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 64}))
local tc = d:getTextureCache()
print("type", tolua.type(tc), tc:getDescription())

local ex = tc:addImageEx("img/a.png")
print("ex", tolua.type(ex), tc:addImageEx("img/a.png") == ex, tc:getTextureForKeyEx("img/a.png") == ex,
    tc:getTextureForKey("img/a.png") == ex, ex:getLastUseTime())
local t = tc:addImage("img/b.png")
print("addImage", tolua.type(t), t ~= ex, tc:getTextureForKeyEx("img/b.png") == nil, tc:getTextureForKey("img/b.png") == t)
-- 2 x 2 RGBA (16 bytes) and 4 x 4 opaque RGB (48 bytes)
print("bytes", tc:getTotalBytes())
tc:unloadTextureImage("img/b.png")
print("unloaded", tc:getTotalBytes())
print("reload", tc:reloadTexture("img/b.png"), tc:getTotalBytes())
print("missing", tc:addImage("img/none.png") == nil, tc:addImageEx("img/none.png") == nil,
    tc:getTextureForKeyEx("img/b.png") == nil, tc:reloadTexture("img/none.png"))
print("info", tc:getCachedTextureInfo():match("TextureCache dumpDebugInfo: [^\n]*"))

ex:retain()
tc:removeUnusedTextureForKeyEx("img/a.png")
print("held", tc:getTextureForKeyEx("img/a.png") == ex)
tc:removeTexture(ex)
print("removed", tc:getTextureForKeyEx("img/a.png") == nil, ex:getReferenceCount())
ex:release()
tc:setDelayClearTime(0)
tc:clearDated()
print("dated", tc:getDescription())
tc:addImage("img/a.png")
tc:removeTextureForKey("img/a.png")
tc:addImageEx("img/b.png")
tc:removeUnusedTextures()
tc:addImageEx("img/b.png")
tc:removeAllTextures()
tc:unbindImageAsync("img/a.png")
tc:unbindAllImageAsync()
print("emptied", tc:getDescription(), tc:getTotalBytes())

local own = cc.TextureCache:new()
print("new", tolua.type(own), own ~= tc, own:getDescription())
own:waitForQuit()

print("counts", select("#", tc:getTotalBytes(1)), select("#", tc:addImageEx()), select("#", tc:addImageEx({})))

-- The application's cleanup rotation ages the cache out every third second:
-- with no delay, a texture held by the cache alone goes within about 3 s.
tc:addImageEx("img/a.png")
local frames = 0
d:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if tc:getTextureForKeyEx("img/a.png") == nil then
        print("aged", frames > 60 and frames <= 300)
        AdapterToLua:endGame()
    elseif frames > 600 then
        print("aged", false)
        AdapterToLua:endGame()
    end
end, 0, false)
