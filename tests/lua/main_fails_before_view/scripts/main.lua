error("early")

local director = cc.Director:getInstance()
director:setOpenGLView(cc.GLView:createWithRect("t", { x = 0, y = 0, width = 100, height = 100 }))
director:getScheduler():scheduleScriptFunc(function() director:endToLua() end, 0, false)
