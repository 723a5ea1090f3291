local director = cc.Director:getInstance()
director:setOpenGLView(cc.GLView:createWithRect("t", { x = 0, y = 0, width = 100, height = 100 }))

package.preload["scripts/thing"] = function()
    print("preload ran")
    return "from preload"
end
print(require "scripts/thing")
print(require "scripts/thing")

director:getScheduler():scheduleScriptFunc(function() director:endToLua() end, 0, false)
