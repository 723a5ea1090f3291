-- endGame(true) ends the process at once with status 0: nothing after it runs.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 64}))
AdapterToLua:getInstance():setStopHandler(function() print("stop handler must not run") end)
d:getScheduler():scheduleScriptFunc(function()
    print("before end")
    AdapterToLua:endGame()
    print("after end must not run")
end, 0, false)
