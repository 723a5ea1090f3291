-- Fails before any view exists: the program must end instead of spinning.
require "does/not/exist"

local director = cc.Director:getInstance()
director:setOpenGLView(cc.GLView:createWithRect("t", { x = 0, y = 0, width = 100, height = 100 }))
director:getScheduler():scheduleScriptFunc(function() director:endToLua() end, 0, false)
