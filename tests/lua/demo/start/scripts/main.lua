-- The demo's own main script, headless, for a few frames: it starts with
-- every module it asks for found at the first place the loaders look.
cc.FileUtils:getInstance():addSearchPath(os.getenv("DORV_DEMO_ASSETS"))
dofile(os.getenv("DORV_DEMO_ASSETS") .. "/scripts/main.lua")
local frames = 0
cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 30 then
        print("frames", frames)
        AdapterToLua:endGame()
    end
end, 0, false)
