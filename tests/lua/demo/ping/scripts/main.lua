-- The demo with the local game server running: its ping's round trip shows
-- in the log and on the status line within 3 seconds.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("demo", { x = 0, y = 0, width = 960, height = 640 }))
cc.FileUtils:getInstance():addSearchPath(os.getenv("DORV_DEMO_ASSETS"))
local socket = require("socket")
local started = socket.gettime()
local found, App = pcall(require, "scripts/demo/app")
if not found then
    print("no demo scripts", App)
    AdapterToLua:endGame()
    return
end
App.start({
    update = function(app)
        local shown = app.status:getString():match("ping [%d.]+ ms")
        if shown or socket.gettime() - started > 3 then
            print("status shows the round trip", shown ~= nil)
            AdapterToLua:endGame()
        end
    end,
})
