-- Walks every class table of the client, ui-extension and xui families
-- against the name lists of scripts/names.lua: each table must hold exactly
-- its list's names (read with rawget, so a base's names never count), under
-- its Lua type and linked to its base. Every name is then called with a
-- receiver of another type, with nil, and with an argument count that none
-- of its forms accepts; what it raises and what it logs must be, byte for
-- byte, the text of its kind. The engine's own tables are walked so for the
-- methods the game adds to them (and whole, the three whose every name is
-- known), and every engine name the game's scripts call must be reachable.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("walk", { x = 0, y = 0, width = 64, height = 64 }))
local lists = require("scripts/names")
local scene = AdapterToLua:GetGameScene()
local font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

-- A live object of each class, for the names called on an instance.
local receivers = {
    AdapterToLua = function() return AdapterToLua:getInstance() end,
    AnimateSprite = function() return AnimateSprite:create() end,
    GameMap = function() return GameMap:create(scene) end,
    GameNetManager = function() return GameNetManager:getInstance() end,
    GameScene = function() return scene end,
    HttpTask = function() return HttpTask:new() end,
    HttpDownloader = function() return HttpDownloader:create() end,
    HttpRequester = function() return HttpRequester:create() end,
    HttpUploader = function() return HttpUploader:create() end,
    MsgHandler = function() return MsgHandler:getInstance() end,
    ParticleSystemCommon = function() return ParticleSystemCommon:create("spark.plist") end,
    RenderGroup = function() return RenderGroup:create(GRQ_SHADOW) end,
    ResourceMgr = function() return ResourceMgr:getInstance() end,
    ["ccui.Joystick"] = function() return ccui.Joystick:create() end,
    ["ccui.LoadingBarEx"] = function() return ccui.LoadingBarEx:create() end,
    ["ccui.RichTextEx"] = function() return ccui.RichTextEx:create() end,
    ["ccui.TextFieldEx"] = function() return ccui.TextFieldEx:create() end,
    ["ccui.ToggleButton"] = function() return ccui.ToggleButton:create() end,
    XWidget = function() return XLayout:create() end,
    XRichText = function() return XRichText:create() end,
    XRichElement = function() return XRichElementImage:create("x") end,
    XImage = function() return XImage:create() end,
    XLayout = function() return XLayout:create() end,
    XScrollView = function() return XScrollView:create() end,
    XScale9Sprite = function() return XScale9Sprite:create() end,
    XRichElementText = function() return XRichElementText:create("a", font, 12) end,
    XSlider = function() return XSlider:create() end,
    XRichElementImage = function() return XRichElementImage:create("x") end,
    XLoadingBar = function() return XLoadingBar:create() end,
    XEditBox = function() return XEditBox:new() end,
    XButton = function() return XButton:create() end,
    XCheckBox = function() return XCheckBox:create() end,
    XRichElementCustom = function() return XRichElementCustom:create(cc.Node:create()) end,
    XText = function() return XText:create() end,
    XListView = function() return XListView:create() end,
    XJoystick = function() return XJoystick:create() end,
    XPageView = function() return XPageView:create() end,
    XCommon = function() return XCommon:getInstance() end,
    ["cc.FileUtils"] = function() return cc.FileUtils:getInstance() end,
    ["cc.Console"] = function() return d:getConsole() end,
    ["ccui.Widget"] = function() return ccui.Button:create() end,
    ["ccui.Button"] = function() return ccui.Button:create() end,
    ["cc.TextureCache"] = function() return d:getTextureCache() end,
    ["cc.SpriteFrameCache"] = function() return cc.SpriteFrameCache:getInstance() end,
    ["ccui.RichText"] = function() return ccui.RichText:create() end,
    ["cc.Texture2D"] = function() return d:getTextureCache():addImage("a.png") end,
}

local failures, walkedClasses, walkedNames = 0, 0, 0
local function fail(text)
    failures = failures + 1
    print("walk fail " .. text)
end

local function show(s)
    return string.format("%q", s):gsub("\\\n", "\\n")
end

local function classTable(path)
    local t = _G
    for part in path:gmatch("[^.]+") do t = type(t) == "table" and rawget(t, part) or nil end
    return t
end

local function sortedKeys(t)
    local keys = {}
    for k in pairs(t) do keys[#keys + 1] = k end
    table.sort(keys)
    return keys
end

-- The messages the program logs while f runs, read back from its log file:
-- each line there is a stamp, a tab, a count, a tab, the message and a line feed.
local log = assert(io.open("dorv.log", "rb"))
local STAMP = "^%d%d%d%d%-%d%d%-%d%d %d%d:%d%d:%d%d\t%d+\t"
local function logged(f)
    local from = log:seek("end")
    f()
    log:seek("set", from)
    local chunk = log:read("*a") or ""
    local starts = {}
    if chunk:find(STAMP) then starts[1] = 1 end
    for at in chunk:gmatch("\n()") do
        if chunk:find(STAMP, at) then starts[#starts + 1] = at end
    end
    local messages = {}
    for i, at in ipairs(starts) do
        local record = chunk:sub(at, (starts[i + 1] or #chunk + 1) - 1)
        messages[i] = record:gsub(STAMP, "", 1):sub(1, -2)
    end
    return messages
end

-- The texts of each kind: what a wrong count logs; what a receiver of
-- another type (a number), a nil receiver and, for a handler, a number in
-- place of its function raise.
local WRONG_COUNT = {
    method = "%s has wrong number of arguments: %d, was expecting %d \n",
    new = "%s has wrong number of arguments: %d, was expecting %d \n",
    static = "%s has wrong number of arguments: %d, was expecting %d\n ",
    overloaded = "%s has wrong number of arguments: %d, was expecting %d",
    handler = "'%s' function of %s has wrong number of arguments: %d, was expecting %d\n",
}
WRONG_COUNT.classHandler, WRONG_COUNT.listener = WRONG_COUNT.handler, WRONG_COUNT.handler
local ON_CLASS = { static = true, overloaded = true, new = true, classHandler = true }

local function texts(entry, name, className, luaType, binding, given)
    local kind = entry.kind
    local function wrongType(index, expected)
        return "\n     argument #" .. index .. " is 'number'; '" .. expected .. "' expected.\n"
    end
    local t = {}
    if kind == "new" then
        t.count = WRONG_COUNT.new:format(className, given, entry.expect)
    elseif WRONG_COUNT[kind] == WRONG_COUNT.handler then
        t.count = WRONG_COUNT.handler:format(name, className, given, entry.expect)
    else
        t.count = WRONG_COUNT[kind]:format(name, given, entry.expect)
    end
    if kind == "method" then
        t.number = "invalid 'cobj' in function '" .. binding .. "'" .. wrongType(1, luaType)
        t.null = "null 'cobj' in function '" .. binding .. "'"
    elseif kind == "static" or kind == "overloaded" then
        t.number = "error in function '" .. binding .. "'." .. wrongType(1, luaType)
    elseif kind == "handler" or kind == "classHandler" then
        t.number = "invalid 'self' in function '" .. binding .. "'." .. wrongType(1, luaType)
        if kind == "handler" then t.null = "null 'self' in function '" .. binding .. "'\n" end
        t.notFunction = "error in function '" .. binding .. "'." .. wrongType(entry.expect + 1, "LUA_FUNCTION")
    elseif kind == "listener" then
        t.number = binding .. " class type error."
        t.null = binding .. " invalid 'self'"
        t.notFunction = binding .. " not function"
    end
    return t
end

local function raises(what, want, f, ...)
    local ok, err = pcall(f, ...)
    if ok then
        fail(what .. " raised nothing, wanted " .. (show(want)))
    elseif err ~= want then
        fail(what .. " raised " .. (show(tostring(err))) .. ", wanted " .. (show(want)))
    end
end

local function probe(c, name, entry, f, prefix, receiver)
    local className = c.class:match("[^.]+$")
    if entry.family then prefix = "lua_" .. entry.family .. "_" .. className .. "_" end
    local given = entry.most + 1
    local t = texts(entry, name, className, c.type, prefix .. name, given)
    local what = c.class .. "." .. name
    if t.number then raises(what .. " on a number", t.number, f, 0) end
    if t.null then raises(what .. " on nil", t.null, f, nil) end

    local self = ON_CLASS[entry.kind] and classTable(c.class) or receiver
    if self == nil then return fail(what .. ": no receiver made for " .. c.class) end
    local args = {}
    for i = 1, given do args[i] = 0 end
    local results
    local messages = logged(function()
        results = { n = 0 }
        local function keep(...) results = { n = select("#", ...), ... } end
        keep(pcall(f, self, unpack(args, 1, given)))
    end)
    if not results[1] then
        return fail(what .. " with " .. given .. " arguments raised " .. (show(tostring(results[2]))))
    end
    if results.n > 1 then fail(what .. " with " .. given .. " arguments returned " .. results.n - 1 .. " values") end
    if #messages ~= 1 or messages[1] ~= t.count then
        local got = {}
        for i, m in ipairs(messages) do got[i] = show(m) end
        fail(what .. " with " .. given .. " arguments logged {" .. table.concat(got, ", ") .. "}, wanted " .. (show(t.count)))
    end
    -- A handler's last argument is its function (a path comes first where there are two).
    if t.notFunction then
        local handlerArgs = {}
        for i = 1, entry.expect - 1 do handlerArgs[i] = "x" end
        handlerArgs[entry.expect] = 0
        raises(what .. " given a number for its function", t.notFunction, f, self, unpack(handlerArgs, 1, entry.expect))
    end
end

-- Names that are tolua's own in every class table, not the class's.
local function internal(key)
    return type(key) == "string" and (key:match("^__") or key:match("^%.") or key == "tolua_ubox")
end

local registry = debug.getregistry()

-- A family's class table, and an engine table listed whole, holds exactly
-- its list; each is the table of its Lua type, linked to its base (a family
-- class without one to tolua's common class).
local function walk(c, prefix, family)
    walkedClasses = walkedClasses + 1
    local t = classTable(c.class)
    if type(t) ~= "table" then return fail(c.class .. " has no class table") end
    if registry[c.type] ~= t then fail(c.class .. " is not the class table of Lua type " .. c.type) end
    if c.base or family then
        local base = c.base and registry[c.base] or registry.tolua_commonclass
        if base == nil or getmetatable(t) ~= base then fail(c.class .. " is not linked to its base " .. tostring(c.base)) end
    end
    if c.whole or family then
        for key, value in pairs(t) do
            if not internal(key) and c.names[key] == nil then
                fail(c.class .. " holds the unexpected name " .. tostring(key) .. " (" .. type(value) .. ")")
            end
        end
    end
    local receiver = receivers[c.class] and receivers[c.class]()
    for _, name in ipairs(sortedKeys(c.names)) do
        walkedNames = walkedNames + 1
        local f = rawget(t, name)
        if type(f) ~= "function" then
            fail(c.class .. " lacks " .. name)
        elseif c.names[name].kind ~= "engine" then
            probe(c, name, c.names[name], f, prefix, receiver)
        end
    end
end

for _, family in ipairs({ "client", "ui_extensions", "xui" }) do
    for _, c in ipairs(lists[family]) do
        walk(c, "lua_" .. family .. "_" .. c.class:match("[^.]+$") .. "_", family)
    end
end
-- "xui." and "ccui." name Lua types; only ccui is also a table of globals.
if rawget(_G, "xui") ~= nil then fail("a global xui exists") end
for _, c in ipairs(lists.ui_extensions) do
    local bare = c.class:match("[^.]+$")
    if rawget(_G, bare) ~= nil then fail(bare .. " is also a global") end
end
for _, c in ipairs(lists.engine) do
    walk(c, "lua_cocos2dx_" .. c.binding .. "_")
end

-- A name the scripts call is found in the class table or through its base links.
local function reachable(t, name)
    for _ = 1, 32 do
        if type(t) ~= "table" then return false end
        if type(rawget(t, name)) == "function" then return true end
        t = getmetatable(t)
    end
    return false
end
for _, c in ipairs(lists.engine_called) do
    local t = classTable(c.class)
    for _, name in ipairs(c.names) do
        walkedNames = walkedNames + 1
        if not reachable(t, name) then fail(c.class .. " does not answer " .. name) end
    end
end

print(string.format("walk done %d classes, %d names, %d failures", walkedClasses, walkedNames, failures))
AdapterToLua:endGame(false)
