-- The demo that a fresh build runs: a map to walk on, a character that walks
-- where it is clicked, a status line and a ping to a local game server.
-- Close the window to quit.
local director = cc.Director:getInstance()
local view = director:getOpenGLView()
if not view then
    view = cc.GLView:createWithRect("dorv", { x = 0, y = 0, width = 960, height = 640 })
    director:setOpenGLView(view)
end
view:setDesignResolutionSize(960, 640, 2)
director:setAnimationInterval(1 / 60)
director:setClearColor({ r = 0.1, g = 0.2, b = 0.3, a = 1 })

require("scripts/demo/app").start()
print("dorv demo running; close the window to quit")
