-- A script that releases a child it never retained must not free it under its
-- parent: the release is refused, and the tree survives the frame's drain.
-- A release the script owns (after its own retain) still goes through.
local d = cc.Director:getInstance()
if not d:getOpenGLView() then
    d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 64}))
end
local adapter = AdapterToLua:getInstance()
local p = cc.Node:create()
p:retain()
local c = cc.Node:create()
p:addChild(c)
c:release()
print("refused count " .. c:getReferenceCount())

local owned = cc.Node:create()
owned:retain()
p:addChild(owned)
owned:release()
print("owned count " .. owned:getReferenceCount())

local frames = 0
adapter:setUpdateHandler(function()
    frames = frames + 1
    if frames == 2 then
        print("after drain children " .. p:getChildrenCount() .. " counts " .. c:getReferenceCount() .. " " ..
              owned:getReferenceCount())
        p:removeAllChildren()
        p:release()
        AdapterToLua:endGame()
    end
end)
