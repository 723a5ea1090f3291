local director = cc.Director:getInstance()
director:setOpenGLView(cc.GLView:createWithRect("t", { x = 0, y = 0, width = 100, height = 100 }))

print(nil, true, {}, 12)
print()
print(print)
print("x", nil)
print(1.5, "a b")

director:getScheduler():scheduleScriptFunc(function() director:endToLua() end, 0, false)
