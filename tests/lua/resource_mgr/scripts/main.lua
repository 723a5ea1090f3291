-- The resource manager's Lua class: the generated methods, the asynchronous
-- loads with the handle they return, sheets and their frames, a download,
-- and a handler that destroys the manager.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("res", {x = 0, y = 0, width = 64, height = 64}))
local rm = ResourceMgr:getInstance()
local fc = cc.SpriteFrameCache:getInstance()
print("type", tolua.type(rm), rm == ResourceMgr:getInstance())

local names = {}
for k, v in pairs(ResourceMgr) do
    if type(v) == "function" and not k:match("^[_.]") then names[#names + 1] = k end
end
table.sort(names)
print("names", table.concat(names, " "))

-- A sheet: the picture, its frame table and the trailer, in the data folder.
local data = cc.FileUtils:getInstance():getWritablePath() .. "files/main/data/"
UtilEx:makeDirectory(data .. "ui")
local f = io.open(cc.FileUtils:getInstance():fullPathForFilename("a.png"), "rb")
local png = f:read("*a")
f:close()
local tableText = "frames\nlua_f1|0|0|1|1|0|0|1|1|0\nlua_f2|1|0|1|1|0|0|1|1|0\n\n"
f = io.open(data .. "ui/s.sheet", "wb")
f:write(png, tableText, string.format("%08X____", #tableText))
f:close()

local step = 0
local h1 = rm:asyncLoadPlist("ui/s.sheet", function(p, ok, t) print("aborted caller heard", p) end)
local h2 = rm:asyncLoadPlist("ui/s.sheet", function(p, ok, t)
    print("sheet", p, ok, tolua.type(t), fc:getSpriteFrame("lua_f2") ~= nil)
    step = 1
end)
print("handles", type(h1), h2 - h1)
rm:abortAsyncLoad("ui/s.sheet", h1)
rm:abortAsyncLoad("ui/s.sheet", 12345)
rm:asyncLoadTexture("missing.png", function(p, ok, t) print("missing", p, ok, t) end)

-- An aborted load lets its function go at once, not at the manager's end.
local function heldFunctions()
    local n = 0
    for _ in pairs(debug.getregistry()["toluafix_refid_function_mapping"]) do n = n + 1 end
    return n
end
local held = heldFunctions()
for i = 1, 50 do
    local p = "aborted/" .. i .. ".png"
    rm:abortAsyncLoad(p, rm:asyncLoadTexture(p, function() print("aborted caller heard", p) end))
end
print("held after 50 aborted loads", heldFunctions() - held)

AdapterToLua:getInstance():setUpdateHandler(function(dt)
    if step == 1 then
        step = 2
        rm:releasePlist("ui/s.sheet", 1, true, 4)
        print("held", fc:getSpriteFrame("lua_f1") ~= nil)
        rm:releasePlist("ui/s.sheet", 3, false)
        rm:clearUnused(1)
        rm:clearUnused(false)
        print("cleared", fc:getSpriteFrame("lua_f1") == nil)
        print("sync", rm:loadPlist("ui/s.sheet"), fc:getSpriteFrame("lua_f1") ~= nil)
        print("plain", rm:loadPlist("a.png"))
        rm:releasePlist("ui/s.sheet")
        rm:setDelayClearTime(1000)
        rm:clearUnused(true)
        print("delayed", fc:getSpriteFrame("lua_f1") ~= nil)
        rm:setDownloadUrl("http://127.0.0.1:" .. os.getenv("HTTP_PORT") .. "/res")
        rm:asyncLoadTexture("res/lua/d.png", function(p, ok, t)
            print("downloaded", p, ok, tolua.type(t))
            step = 3
        end)
    elseif step == 3 then
        step = 4
        -- The first caller aborts the third; the second still hears.
        local third
        rm:asyncLoadTexture("a.png", function(p, ok, t)
            rm:abortAsyncLoad("a.png", third)
            print("first of three", ok)
        end)
        rm:asyncLoadTexture("a.png", function(p, ok, t)
            print("second of three", ok)
            step = 5
        end)
        third = rm:asyncLoadTexture("a.png", function() print("aborted sibling heard") end)
    elseif step == 5 then
        step = 6
        held = heldFunctions()
        rm:asyncLoadTexture("a.png", function(p, ok, t)
            ResourceMgr:destroyInstance()
            print("destroyed in handler", ok)
            step = 7
        end)
        rm:asyncLoadTexture("a.png", function() print("second caller heard") end)
        rm:asyncLoadTexture("never/loaded.png", function() print("pending caller heard") end)
    elseif step == 7 then
        step = 8
        print("held after the manager's end", heldFunctions() - held)
        print("new manager", ResourceMgr:getInstance() ~= rm)
        AdapterToLua:endGame(false)
    end
end)
