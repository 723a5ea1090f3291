-- The demo's edit box tapped through the console: the modal input box it
-- opens is answered by the test host's hook, and the box shows the answer;
-- a cancelled box keeps the text. The taps do not reach the map behind the
-- panel: no click, the character stays.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("demo", { x = 0, y = 0, width = 960, height = 640 }))
d:getOpenGLView():setDesignResolutionSize(960, 640, 2)
cc.FileUtils:getInstance():addSearchPath(os.getenv("DORV_DEMO_ASSETS"))

local hooks = require("testhooks")
local socket = require("socket")
local console
local asked, events = {}, {}

-- Each tap's answer and the text the box must show after it.
local plan = {
    { name = "typed", answer = { 1, "typed \xc3\xbc" }, shows = "typed \xc3\xbc" },
    { name = "cancelled", answer = { 0, "dropped" }, shows = "typed \xc3\xbc" },
}
local step, waitFrom

-- The screen point of a widget's content point, through its parents (no
-- scale or rotation on the way).
local function screenPoint(node, x, y)
    while node do
        local a, s = node:getAnchorPoint(), node:getContentSize()
        x = x + node:getPositionX() - a.x * s.width
        y = y + node:getPositionY() - a.y * s.height
        node = node:getParent()
    end
    return x, y
end

-- The texts the box's visible labels show.
local function shown(edit)
    local texts = {}
    for _, child in ipairs(edit:getChildren()) do
        local t = child.getString and child:isVisible() and child:getString() or ""
        if t ~= "" then texts[#texts + 1] = t end
    end
    return table.concat(texts, "|")
end

local function tap(edit)
    local s = edit:getContentSize()
    local x, y = screenPoint(edit, s.width / 2, s.height / 2)
    console:send(string.format("touch tap %d %d\n", x, y))
    return x, y
end

local done = false
require("scripts/demo/app").start({
    update = function(app, dt)
        local f, edit = app.frames, app.controls.panel.widgets.edit
        if f == 5 then
            console = socket.tcp()
            console:settimeout(5)
            print("console", console:connect("127.0.0.1", 49492))
            edit:addEditBoxEventListener(function(_, event) events[#events + 1] = event end)
            hooks.answerInputBox(function(title, prompt, text)
                asked[#asked + 1] = table.concat({ title, prompt, text }, "|")
                return plan[step].answer[1], plan[step].answer[2]
            end)
            print("before", shown(edit) == edit:getPlaceHolder(), edit:getText() == "")
            step = 1
            app.startCell = { app.walker.x, app.walker.y }
            local x, y = tap(edit)
            print("edit box at", x, y, edit:isContainsPoint({ x = x, y = y }))
            waitFrom = f
        elseif step and not done and #asked == step and f > waitFrom + 2 then
            local p = plan[step]
            print(p.name, edit:getText() == p.shows, shown(edit) == p.shows, shown(edit), asked[step], table.concat(events, ","))
            events = {}
            if step == #plan then
                done = true
                print("character stays", app.walker.x == app.startCell[1] and app.walker.y == app.startCell[2],
                      app.walker:isWalking())
                console:close()
                AdapterToLua:endGame()
            else
                step = step + 1
                tap(edit)
                waitFrom = f
            end
        end
        if f >= 100000 and not done then AdapterToLua:endGame() end
    end,
})
