-- The data cache survives a restart; the stop handler runs once on restart;
-- the update handler is skipped on the restart frame and is gone afterwards.
local d = cc.Director:getInstance()
if not d:getOpenGLView() then
    d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 64}))
end
local adapter = AdapterToLua:getInstance()
local runs = tonumber(adapter:getDataCache("runs")) or 0
runs = runs + 1
adapter:setDataCache("runs", tostring(runs))
print("main run " .. runs .. " secret=" .. adapter:getDataCache("secret") .. " missing=[" .. adapter:getDataCache("missing") .. "]")
print("constants " .. GRQ_UI .. " " .. ZONE_TYPE_SAFE)

if runs == 1 then
    adapter:setDataCache("secret", "kept")
    adapter:setStopHandler(function() print("stop before restart") end)
    adapter:setUpdateHandler(function()
        frames = (frames or 0) + 1
        print("old update " .. frames)
        if frames == 3 then
            AdapterToLua:restart()
            AdapterToLua:restart()
        end
    end)
else
    local n = 0
    adapter:setUpdateHandler(function()
        n = n + 1
        if n == 2 then AdapterToLua:endGame(false) end
    end)
end
