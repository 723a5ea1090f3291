local director = cc.Director:getInstance()
director:setOpenGLView(cc.GLView:createWithRect("t", { x = 0, y = 0, width = 100, height = 100 }))

-- Module names are file names: a dot stays a dot.
print("mod.name gives " .. tostring(require "mod.name"))
print("x.lua gives " .. tostring(require "x.lua"))

director:getScheduler():scheduleScriptFunc(function() director:endToLua() end, 0, false)
