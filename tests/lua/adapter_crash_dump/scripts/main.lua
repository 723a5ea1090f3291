-- A crash leaves one minidump named after the program in the working folder.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 64}))
print("crashing now")
AdapterToLua:testDump()
print("after crash must not run")
