-- The demo that a fresh build runs: opens the view, says hello, and keeps
-- running until the window is closed.
local director = cc.Director:getInstance()
local view = director:getOpenGLView()
if not view then
    view = cc.GLView:createWithRect("dorv", { x = 0, y = 0, width = 960, height = 640 })
    director:setOpenGLView(view)
end
view:setDesignResolutionSize(960, 640, 2)
director:setAnimationInterval(1 / 60)
director:setClearColor({ r = 0.1, g = 0.2, b = 0.3, a = 1 })
print("dorv demo running; close the window to quit")
