-- The loading bar, slider, joystick, text, rich text and edit box from Lua:
-- overloads, defaults, counts and truncations, one table per class, and the
-- listener handlers a widget holds; then what only shows once drawn (text
-- effects, from the frame record) or touched (the joystick's setters, through
-- the console's touches).
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 160, height = 120}))
-- Frames of 1/64 s: an interval of 16 frames is exact in floats.
local DT = 1 / 64
d:setAnimationInterval(DT)
local scene = AdapterToLua:GetGameScene()
local json = require("cjson")
local consoleClient = require("support/console")
local ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

local function show(v)
    if type(v) == "table" then
        local keys = {}
        for k in pairs(v) do keys[#keys + 1] = k end
        table.sort(keys)
        local parts = {}
        for _, k in ipairs(keys) do parts[#parts + 1] = k .. "=" .. show(v[k]) end
        return "{" .. table.concat(parts, ",") .. "}"
    elseif type(v) == "userdata" then
        return tolua.type(v)
    elseif type(v) == "number" and v == math.floor(v) then
        return string.format("%d", v)
    end
    return tostring(v)
end

-- Each row: a label, a function giving a value, the value's text expected.
local function run(class, rows)
    for _, row in ipairs(rows) do
        local got = show(row[2]())
        print(string.format("%s %s %s", class, row[1], got == row[3] and "ok" or ("GOT " .. got .. " WANTED " .. row[3])))
    end
end

run("XText", {
    {"create 3", function() local t = XText:create("abc", ttf, 20.7) return {t:getFontSize(), t:isSystemFont(), t:getHorizontalAlignment(), t:getVerticalAlignment()} end, "{1=20,2=false,3=0,4=0}"},
    {"create 6", function() local t = XText:create("abc", "DejaVu Sans", 20, {width = 100.9, height = 40.2}, 1, 2) return {t:getDimensions(), t:isSystemFont(), t:getHorizontalAlignment(), t:getVerticalAlignment()} end, "{1={height=40,width=100},2=true,3=1,4=2}"},
    {"create 2", function() return XText:create("abc", ttf) end, "nil"},
    {"create table size", function() return XText:create("abc", ttf, {}) end, "nil"},
    {"create 0", function() return XText:create():getString() end, ""},
    {"lazy size", function() local t = XText:create("a", ttf, 20) local w = t:getContentSize().width t:setString("aaaa") return t:getContentSize().width > w * 3 end, "true"},
    {"ignore size", function() local t = XText:create("a", ttf, 20) t:getContentSize() t:setIgnoreSize(true) local w = t:getContentSize().width t:setString("aaaa") return t:getContentSize().width == w end, "true"},
    {"dimensions", function() local t = XText:create() t:setDimensions({width = 100.9, height = 0}) return t:getDimensions() end, "{height=0,width=100}"},
    {"text colour", function() local t = XText:create() t:setTextColor({r = 1, g = 2, b = 3, a = 4}) return t:getTextColor() end, "{a=4,b=3,g=2,r=1}"},
    {"underline", function() local t = XText:create() t:setUnderLine(true) return {t:getUnderLine(), t:getDescription()} end, "{1=true,2=XText}"},
    {"wrong count", function() return XText:create():setString() end, "nil"},
})

run("XLoadingBar", {
    {"create 0", function() local b = XLoadingBar:create() return {b:getPercent(), b:getRendererPercent(), b:isScale9Enabled()} end, "{1=0,2=0,3=false}"},
    {"clamp", function() local b = XLoadingBar:create() b:setPercent(150) local hi = b:getPercent() b:setPercent(-5) return {hi, b:getPercent()} end, "{1=100,2=0}"},
    {"speed", function() local b = XLoadingBar:create() b:setPercent(80, 40) return {b:getPercent(), b:getRendererPercent()} end, "{1=80,2=0}"},
    {"plain size", function() local b = XLoadingBar:create() b:setContentSize({width = 50, height = 5}) local plain = b:getContentSize().width b:setScale9Enabled(true) b:setContentSize({width = 50, height = 5}) return {plain, b:getContentSize().width} end, "{1=0,2=50}"},
    {"create 1", function() return XLoadingBar:create("no such bar") end, "xui.XLoadingBar"},
    {"create number", function() return XLoadingBar:create("x", 1) end, "nil"},
    {"cap insets", function() local b = XLoadingBar:create() b:setCapInsets({x = 1, y = 2, width = 3, height = 4}) return b:getCapInsets() end, "{height=4,width=3,x=1,y=2}"},
    {"description", function() return XLoadingBar:create():getDescription() end, "XLoadingBar"},
})

run("XSlider", {
    {"create 0", function() local s = XSlider:create() return {s:getMinPercent(), s:getMaxPercent(), s:getPercent()} end, "{1=0,2=100,3=0}"},
    {"create 1", function() return XSlider:create("ball") end, "nil"},
    {"create 2", function() local s = XSlider:create("ball", "progress") return {s:getBarImage(), s:getBallImage(), s:getProgress()} end, "{1=xui.XImage,2=xui.XImage,3=xui.XLoadingBar}"},
    {"limits", function() local s = XSlider:create() s:setMinPercent(20) s:setMaxPercent(80) s:setPercent(90) local a = s:getPercent() s:setPercent(10) return {a, s:getPercent()} end, "{1=80,2=20}"},
    {"max below min", function() local s = XSlider:create() s:setMinPercent(20) s:setMaxPercent(10) return s:getMaxPercent() end, "20"},
    {"create9Sprite", function() local s = XSlider:create9Sprite({width = 200, height = 20}, "b", "p") return {s:getContentSize(), s:getBarCapInsets(), s:getProgressCapInsets(), s:isProgressScale9Enabled()} end, "{1={height=20,width=200},2={height=0,width=0,x=0,y=0},3={height=0,width=0,x=0,y=0},4=true}"},
    {"create9Sprite no size", function() return XSlider:create9Sprite("a", "b", "c") end, "nil"},
    {"plain size", function() local s = XSlider:create() s:setContentSize({width = 9, height = 9}) return s:getContentSize().width end, "0"},
    {"description", function() return XSlider:create():getDescription() end, "XSlider"},
})

run("XJoystick", {
    {"create 0", function() return XJoystick:create():getDescription() end, "XJoystick"},
    {"create number", function() return XJoystick:create("a", "b", 1) end, "nil"},
    {"create 3", function() return XJoystick:create("a", "b", false) end, "xui.XJoystick"},
    {"empty bg", function() local j = XJoystick:create() j:setRadius(5) j:loadTextureBg("") return j:getContentSize().width end, "0"},
    {"loadTextures 1", function() return XJoystick:create():loadTextures("a") end, "nil"},
})

run("XRichText", {
    {"max line", function() local r = XRichText:create() r:setMaxLine(65537) return r:getMaxLine() end, "1"},
    {"defaults", function() local r = XRichText:create() return {r:getMaxLine(), r:getVerticalSpace(), r:isIgnoreSize(), r:isClippingContent(), r:getinnerContainer()} end, "{1=65535,2=0,3=false,4=false,5=xui.XLayout}"},
    {"types", function() return {XRichElementText:create("a", ttf, 20):getType(), XRichElementImage:create("x"):getType(), XRichElementCustom:create(cc.Node:create()):getType()} end, "{1=1,2=2,3=3}"},
    {"opacity low 8 bits", function() local r = XRichText:create() local e = XRichElementText:create("a", ttf, 20, {r = 1, g = 2, b = 3}, 300) e:setTag(7) r:pushBackElement(e) r:refreshView() local l = r:getinnerContainer():getChildByTag(7) return {l:getOpacity(), tolua.type(l)} end, "{1=44,2=cc.Label}"},
    {"custom nil", function() return XRichElementCustom:create(nil) end, "nil"},
    {"image tag", function() local e = XRichElementImage:create("x", false) local t = e:getTag() e:setTag(5) return {t, e:getTag()} end, "{1=1,2=5}"},
    {"layout", function() local r = XRichText:create() r:pushBackElement(XRichElementText:create("abc", ttf, 20)) r:pushBackElement(nil) r:refreshView() local s = r:getInnerContainerSize() return s.width > 20 and s.height > 10 end, "true"},
    {"max line 0", function() local r = XRichText:create() r:setContentSize({width = 100, height = 100}) r:pushBackElement(XRichElementText:create("abc", ttf, 20)) r:setMaxLine(0) r:refreshView() return r:isClippingContent() end, "true"},
    {"remove", function() local r = XRichText:create() local e = XRichElementText:create("a", ttf, 20) r:pushBackElement(e) r:pushBackElement(XRichElementText:create("b", ttf, 20)) r:removeElement(e) r:removeElement(0) r:removeElement(9) r:refreshView() return r:getInnerContainerSize().width end, "0"},
    {"pushBackImage 1", function() return XRichText:create():pushBackImage("x") end, "nil"},
    {"alignment", function() local r = XRichText:create() r:setHorizontalAlignment(2) r:setVerticalAlignment(1) return {r:getHorizontalAlignment(), r:getVerticalAlignment()} end, "{1=2,2=1}"},
})

run("XEditBox", {
    {"new", function() local e = XEditBox:new() return {e:getText(), e:getInputMode(), e:getMaxLength(), e:getInputFlag(), e:getReturnType(), e:getDescription()} end, "{1=,2=6,3=0,4=4,5=0,6=XEditBox}"},
    {"new setters", function() local e = XEditBox:new() e:setText("x") e:setPlaceHolder("p") e:setFont("f", 10) e:setFontColor({r = 1, g = 2, b = 3}) e:setHorizontalAlignment(2, false) e:setVerticalAlignment(0) e:setInputMode(3) e:setMaxLength(7) e:setPosition(1, 2) e:setPosition({x = 3, y = 4}) e:setAnchorPoint({x = 0, y = 0}) e:setVisible(false) return {e:getText(), e:getPlaceHolder(), e:getHorizontalAlignment(), e:getInputMode(), e:getMaxLength(), e:getPositionX()} end, "{1=,2=p,3=2,4=3,5=7,6=3}"},
    {"new with argument", function() return XEditBox:new(1) end, "nil"},
    {"create 1", function() return XEditBox:create({width = 100, height = 30}) end, "nil"},
    {"password", function() local e = XEditBox:create({width = 100, height = 30}, "no such background", {x = 0, y = 0, width = 0, height = 0}, false) e:setInputFlag(0) e:setText("abc") return {e:getText(), e:getContentSize(), e:getDescription()} end, "{1=abc,2={height=30,width=100},3=XEditBox}"},
})

-- Handlers: every installed listener stays held, a replaced one too; the widget's end frees them.
local functions = debug.getregistry()["toluafix_refid_function_mapping"]
local function count()
    local n = 0
    for _ in pairs(functions) do n = n + 1 end
    return n
end
local before = count()
local slider = XSlider:create()
local heard = {}
for i = 1, 3 do slider:addSliderEventListener(function(s, p) heard[#heard + 1] = tolua.type(s) .. " " .. i .. " " .. p end) end
local bar = XLoadingBar:create()
bar:addLoadingEventListener(function(b, p) heard[#heard + 1] = tolua.type(b) .. " " .. p end)
bar:addLoadingEventListener(function(b, p) heard[#heard + 1] = tolua.type(b) .. " " .. p end)
local joystick = XJoystick:create()
joystick:addJoystickEventListener(function() end)
local box = XEditBox:new()
box:addEditBoxEventListener(function() end)
print("held " .. (count() - before))
slider:setPercent(30)
bar:setPercent(40)
print("heard " .. table.concat(heard, ", "))
slider:addSliderEventListener(function() end, 2)
local ok, err = pcall(slider.addSliderEventListener, slider, "no function")
print("not function " .. tostring(not ok) .. " " .. tostring(err):gsub("\n.*", ""))
ok, err = pcall(XEditBox.addEditBoxEventListener, XLoadingBar:create(), function() end)
print("class type " .. tostring(err):gsub("\n.*", ""))


local recordLines = require("support/record").lines

-- The commands of the newest whole frame of the record that `pick` takes.
local function drawn(pick)
    local frames, last = {}, 0
    for line in recordLines() do
        local e = json.decode(line)
        if e.type == "command" then
            frames[e.frame] = frames[e.frame] or {}
            table.insert(frames[e.frame], e)
            last = math.max(last, e.frame)
        end
    end
    local out = {}
    for _, e in ipairs(frames[last - 1] or {}) do
        if pick(e) then out[#out + 1] = e end
    end
    return out
end

-- A label's glyph quads in drawing order (shadows, borders, fills): the
-- colours of its runs, and how far the first quad of one run lies from the
-- first of the next, by its top left corner, and how much wider it is.
local function effects(label)
    local runs = {}
    for _, q in ipairs(label.quads) do
        local colour = table.concat({q[1][5], q[1][6], q[1][7], q[1][8]}, ",")
        if not runs[#runs] or runs[#runs].colour ~= colour then runs[#runs + 1] = {colour = colour, quad = q} end
    end
    local colours, steps = {}, {}
    for i, run in ipairs(runs) do
        colours[i] = run.colour
        if i > 1 then
            local a, b = runs[i - 1].quad, run.quad
            steps[i - 1] = string.format("%g,%g,%g", a[1][1] - b[1][1], a[1][2] - b[1][2],
                                         (a[3][1] - a[1][1]) - (b[3][1] - b[1][1]))
        end
    end
    return {table.concat(colours, " "), table.concat(steps, " ")}
end

local function named(name) return function(e) return e.node.name == name end end

local texts = {}
local function effectText(name, apply)
    local t = XText:create("a", ttf, 20)
    t:getLabel():setName(name)
    apply(t)
    t:setPosition(20 + 30 * #texts, 90)
    scene:addChildToRenderGroup(t, GRQ_UI)
    texts[#texts + 1] = t
end
effectText("shadow", function(t) t:enableShadow() end)
effectText("outline", function(t) t:enableOutline({r = 0, g = 0, b = 255, a = 255}) end)
effectText("glow", function(t) t:enableGlow({r = 1, g = 2, b = 3, a = 255}) end)
effectText("none", function(t)
    t:enableShadow() t:enableOutline({r = 0, g = 0, b = 0, a = 255}) t:enableGlow({r = 1, g = 2, b = 3, a = 255})
    t:disableEffect()
end)

local rich = XRichText:create()
local element = XRichElementText:create("a", ttf, 20, {r = 1, g = 2, b = 3}, 255)
element:enableShadow()
element:enableOutline({r = 0, g = 0, b = 255, a = 255})
element:setUnderLine(true)
element:setTag(4)
rich:pushBackElement(element)
rich:setPosition(20, 40)
scene:addChildToRenderGroup(rich, GRQ_UI)

-- The joystick's radius and interval show only while it is touched; empty
-- image names change nothing, so the radius set stays.
local joystick = XJoystick:create("joy_bg.png", "joy_thumb.png", false)
joystick:setRadius(5)
joystick:setEventInterval(16 * DT)
joystick:loadTextures("", "")
joystick:setPosition(120, 40)
scene:addChildToRenderGroup(joystick, GRQ_UI)
local moved = {}
joystick:addJoystickEventListener(function(_, event, dx, dy)
    moved[#moved + 1] = {event = event, dx = dx, dy = dy, frame = d:getTotalFrames()}
end)

local co = coroutine.create(function()
    local function frames(n) for _ = 1, n do coroutine.yield() end end
    frames(2)
    print("released " .. (count() - before - 2))  -- the joystick's listener and the update handler stay
    run("XText", {
        {"effects shadow", function() return effects(drawn(named("shadow"))[1]) end, "{1=0,0,0,255 255,255,255,255,2=2,-2,0}"},
        {"effects outline", function() return effects(drawn(named("outline"))[1]) end, "{1=0,0,255,255 255,255,255,255,2=-1,1,2}"},
        {"effects glow", function() return effects(drawn(named("glow"))[1]) end, "{1=1,2,3,255 255,255,255,255,2=-3,3,6}"},
        {"effects off", function() return effects(drawn(named("none"))[1]) end, "{1=255,255,255,255,2=}"},
    })
    run("XRichText", {
        {"text element", function()
            local label = drawn(function(e) return e.node.tag == 4 and e.node.class == "cocos2d::Label" end)[1]
            local line = drawn(function(e) return e.node.class == "cocos2d::DrawNode" end)[1]
            local lowest, top = math.huge, -math.huge
            for _, q in ipairs(label.quads) do lowest = math.min(lowest, q[2][2]) end
            for _, v in ipairs(line.triangles) do top = math.max(top, v[2]) end
            local c = line.triangles[1]
            return {effects(label), table.concat({c[5], c[6], c[7], c[8]}, ","), top <= lowest, element:getUnderLine(), element:getTag()}
        end, "{1={1=0,0,0,255 0,0,255,255 1,2,3,255,2=2,-2,0 -1,1,2},2=1,2,3,255,3=true,4=true,5=4}"},
    })

    local console = assert(consoleClient.connect())
    local function prompt() consoleClient.waitPrompt(console) end
    prompt()
    console:send("touch tap 150 70\n")  -- the corner of its square, beyond the radius
    prompt()
    frames(3)
    local began = moved[1]
    local tapped = began and string.format("%.3f", math.sqrt(began.dx * began.dx + began.dy * began.dy))
    moved = {}
    console:send("touch swipe 120 40 120 40 64\n")
    prompt()
    frames(68)
    local gaps, last = {}, nil
    for _, e in ipairs(moved) do
        if e.event == 1 then
            if last then gaps[#gaps + 1] = e.frame - last end
            last = e.frame
        end
    end
    console:close()
    run("XJoystick", {
        {"setters", function()
            local images = {}
            for _, e in ipairs(drawn(function(e) return e.textureKey:find("joy_") end)) do
                images[#images + 1] = e.textureKey:match("[^/]*$")
            end
            table.sort(images)
            return {joystick:getContentSize(), tapped, table.concat(gaps, " "), table.concat(images, " ")}
        end, "{1={height=64,width=64},2=5.000,3=16 16 16,4=joy_bg.png joy_thumb.png}"},
    })
end)

AdapterToLua:getInstance():setUpdateHandler(function()
    local ok, err = coroutine.resume(co)
    if not ok then print("GOT driver error " .. tostring(err)) end
    if not ok or coroutine.status(co) == "dead" then
        AdapterToLua:getInstance():setUpdateHandler(function() end)
        AdapterToLua:endGame(false)
    end
end)
