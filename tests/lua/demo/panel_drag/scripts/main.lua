-- Drags and taps on the demo's panel through the console, one step of the
-- plan at a time: a swipe scrolls the list, a swipe turns the page, a tap
-- picks a list item, and no touch on the panel reaches the map behind it
-- (no click, the character stays).
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("demo", { x = 0, y = 0, width = 960, height = 640 }))
d:getOpenGLView():setDesignResolutionSize(960, 640, 2)
cc.FileUtils:getInstance():addSearchPath(os.getenv("DORV_DEMO_ASSETS"))

local socket = require("socket")
local console
local SETTLE = 10  -- frames without motion before a step is checked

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

-- A swipe across a widget between two points given as fractions of its size.
local function swipe(w, fx1, fy1, fx2, fy2)
    local s = w:getContentSize()
    local x1, y1 = screenPoint(w, s.width * fx1, s.height * fy1)
    local x2, y2 = screenPoint(w, s.width * fx2, s.height * fy2)
    return string.format("touch swipe %d %d %d %d 10\n", x1, y1, x2, y2)
end

local function tap(w, fx, fy)
    local s = w:getContentSize()
    return string.format("touch tap %d %d\n", screenPoint(w, s.width * fx, s.height * fy))
end

local heard = {}  -- the events each widget reported since its step began
local function hear(name, event) heard[name] = event end

-- The list's inner container rests between its start (the first items
-- shown) and 0 (the last ones shown); a page rests at its own offset.
local function listStart(list) return list:getContentSize().height - list:getInnerContainerSize().height end
local function pageAt(pages, i) return pages:getInnerPosition().x == -i * pages:getContentSize().width end

-- Each step: the touches, the event that shows they were handled, and the
-- checks printed once the panel has come to rest (each true when sound).
local plan = {
    { name = "list swipe up", heard = "list",
      send = function(w) return swipe(w.list, 0.5, 0.15, 0.5, 0.85) end,
      show = function(w, before)
          local y = w.list:getInnerPosition().y
          return before.listY == listStart(w.list), y == 0
      end },
    { name = "list swipe down", heard = "list",
      send = function(w) return swipe(w.list, 0.5, 0.85, 0.5, 0.15) end,
      show = function(w, before) return before.listY == 0, w.list:getInnerPosition().y == listStart(w.list) end },
    { name = "page swipe left", heard = "pages",
      send = function(w) return swipe(w.pages, 0.85, 0.5, 0.15, 0.5) end,
      show = function(w, before) return before.page == 0, w.pages:getCurIndex() == 1, pageAt(w.pages, 1) end },
    { name = "page swipe right", heard = "pages",
      send = function(w) return swipe(w.pages, 0.15, 0.5, 0.85, 0.5) end,
      show = function(w, before) return before.page == 1, w.pages:getCurIndex() == 0, pageAt(w.pages, 0) end },
    -- The demo's list does nothing with a picked item; the list knows it.
    { name = "panel ground and item tap", heard = "item",
      send = function(w) return tap(w.root, 0.5, 0.1) .. tap(w.list:getItem(1), 0.5, 0.5) end,
      show = function(w) return w.list:getCurIndex() == 1 end },
}

local step, current, before, rest, last
require("scripts/demo/app").start({
    update = function(app, dt)
        local f, w = app.frames, app.controls.panel.widgets
        if f == 5 then
            console = socket.tcp()
            console:settimeout(5)
            print("console", console:connect("127.0.0.1", 49492))
            w.list:addScrollEventListener(function(_, event) if event == 2 then hear("list", event) end end)
            w.pages:addScrollEventListener(function(_, event) if event == 2 then hear("pages", event) end end)
            w.list:addListEventListener(function(_, event) if event == 2 then hear("item", event) end end)
            app.startCell = { app.walker.x, app.walker.y }
            step = 0
        end
        if not step or step > #plan then return end
        local pos = { w.list:getInnerPosition().y, w.pages:getInnerPosition().x }
        local moved = not last or pos[1] ~= last[1] or pos[2] ~= last[2]
        last = pos
        rest = moved and 0 or rest + 1
        if current then
            if heard[current.heard] and rest >= SETTLE then
                local stays = app.walker.x == app.startCell[1] and app.walker.y == app.startCell[2]
                    and not app.walker:isWalking()
                print(current.name, stays, current.show(w, before))
                current = nil
            end
        elseif rest >= SETTLE then
            step = step + 1
            current = plan[step]
            if not current then
                console:close()
                AdapterToLua:endGame()
                return
            end
            heard = {}
            before = { listY = pos[1], page = w.pages:getCurIndex() }
            console:send(current.send(w))
        end
        if f >= 100000 then AdapterToLua:endGame() end
    end,
})
