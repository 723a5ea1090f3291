-- Update handler every frame with the frame delta; replacing it releases the
-- first one; endGame(false) runs the stop handler once, then the program ends.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 64}))
local adapter = AdapterToLua:getInstance()

local functions = debug.getregistry()["toluafix_refid_function_mapping"]
local function count()
    local n = 0
    for _ in pairs(functions) do n = n + 1 end
    return n
end

local before = count()
adapter:setUpdateHandler(function() print("first handler must not run") end)
adapter:setUpdateHandler(function(dt)
    frames = (frames or 0) + 1
    print(string.format("update %d dt %.6f", frames, dt))
    if frames == 5 then AdapterToLua:endGame(false) end
end)
print("handlers held " .. (count() - before))
adapter:setStopHandler(function() print("stop handler") end)

local ok, err = pcall(adapter.setUpdateHandler, adapter, nil)
print("nil handler refused " .. tostring(not ok) .. " " .. tostring(err):gsub("\n.*", ""))
