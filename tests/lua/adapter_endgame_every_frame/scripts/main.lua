-- A script that asks to end the game on every frame once it is done: the
-- program ends on the tick after the first request, and the stop handler runs
-- once, even though it asks for the end again itself.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 64}))
local adapter = AdapterToLua:getInstance()
local frames = 0
adapter:setStopHandler(function()
    print("stop handler at frame " .. frames)
    AdapterToLua:endGame(false)
end)
adapter:setUpdateHandler(function()
    frames = frames + 1
    if frames == 1000 then
        print("never ended")
        AdapterToLua:endGame(true)
    end
    AdapterToLua:endGame(false)
end)
