-- The scene made at launch stays valid after the scripts replace the running
-- scene, and a restart still empties it.
local d = cc.Director:getInstance()
if not d:getOpenGLView() then
    d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 64}))
end
local adapter = AdapterToLua:getInstance()
local runs = (tonumber(adapter:getDataCache("runs")) or 0) + 1
adapter:setDataCache("runs", tostring(runs))

if runs == 1 then
    local launched = AdapterToLua:GetGameScene()
    launched:addChildToRenderGroup(cc.Node:create(), GRQ_BLOCK)
    d:replaceScene(cc.Scene:create())
    local frames = 0
    adapter:setUpdateHandler(function()
        frames = frames + 1
        if frames == 3 then
            print("launch scene running=" .. tostring(launched:isRunning()) .. " children=" ..
                  tostring(launched:getChildrenCount()))
            AdapterToLua:restart()
        end
    end)
else
    print("after restart children=" .. tostring(AdapterToLua:GetGameScene():getChildrenCount()))
    AdapterToLua:endGame()
end
