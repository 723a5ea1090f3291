-- The containers from a script: create defaults, jumps and timed scrolls
-- with their events, list layout and items, pages, argument errors, and the
-- listeners' Lua functions released when replaced and with the widget.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 480, height = 320}))
local root = AdapterToLua:GetGameScene()

local function functions()
    local n = 0
    for _ in pairs(debug.getregistry()["toluafix_refid_function_mapping"] or {}) do n = n + 1 end
    return n
end

print("defaults", XScrollView:create():getScorllDirection(), XListView:create():getScorllDirection(),
    XPageView:create():getScorllDirection(), XScrollView:create(1):getScorllDirection())

local layout = XLayout:create(100, 50)
local c = layout:getBackGroundColor()
print("layout", tolua.type(layout), layout:getDescription(), layout:getContentSize().width, c.r, c.g, c.b,
    layout:getBackGroundColorOpacity())
layout:setBackGroundColorOpacity(128)
layout:removeAllChildrenExInner()
print("background kept", layout:getBackGroundColorOpacity(), layout:getChildrenCount())
XLayout:create(1)
layout:removeAllChildrenWithCleanup()
print("static on an instance", pcall(XScrollView.create, layout))
XScrollView:create(1, 2)

local sv = XScrollView:create(3)
sv:setContentSize({width = 200, height = 100})
sv:setInnerContainerSize({width = 10, height = 10})
local s = sv:getInnerContainerSize()
print("inner", s.width, s.height, tolua.type(sv:getInnerContainer()))
sv:setInnerContainerSize({width = 600, height = 300})
sv:setScorllDirection(7)
print("direction", sv:getScorllDirection())
local events = {}
sv:addScrollEventListener(function(view, t, dx, dy)
    events[#events + 1] = string.format("%s %d %g %g", tolua.type(view), t, dx, dy)
end)
root:addChildToRenderGroup(sv, GRQ_UI)
sv:jumpToPercentVertical(0)
local p = sv:getInnerPosition()
print("top", p.x, p.y)
sv:jumpToPosition(5)
sv:scrollToTop(0.5)
sv:scrollToBottomRight(0.1, false)

local list = XListView:create()
list:setContentSize({width = 200, height = 300})
list:setMargin(10)
list:setItemsInterval(5)
local listEvents = {}
list:addListEventListener(function(l, t, index) listEvents[#listEvents + 1] = t .. " " .. index end)
for i = 1, 3 do
    local item = XLayout:create(80, 50)
    list:pushBackItem(item)
end
list:insertItem(XLayout:create(1, 1), 9)
list:setScorllDirection(3)
list:setInnerContainerSize({width = 999, height = 999})
list:refreshView()
local items = list:getItems()
local is = list:getInnerContainerSize()
print("list inner", is.width, is.height, #XListView:create():getItems(), list:getItem(3))
print("items", #items, tolua.type(items[1]), items[1]:getPositionY(), items[2]:getPositionY(),
    items[3]:getPositionY(), list:getScorllDirection(), list:getIndex(items[2]), tolua.type(list:getItem(0)))
print("list events", table.concat(listEvents, ","))
root:addChildToRenderGroup(list, GRQ_UI)

local pages = XPageView:create()
pages:setContentSize({width = 400, height = 300})
local pageEvents = {}
pages:addPageEventListener(function(v, index) pageEvents[#pageEvents + 1] = tolua.type(v) .. " " .. index end)
for i = 1, 3 do pages:pushBackPage(XLayout:create()) end
pages:addWidgetToPage(nil, 0)
pages:refreshView()
pages:jumpToPage(10)
pages:jumpToPage(-5)
local pp = pages:getPages()
print("pages", #pp, tolua.type(pp[1]), pages:getPageCount(), pages:getCurIndex(), tostring(pages:getPage(3)))
print("page events", table.concat(pageEvents, ","))

-- Every installed listener function stays held, a replaced one too, until
-- the widget goes and takes them all with it.
local held = functions()
for i = 1, 5 do pages:addPageEventListener(function() end) end
print("replaced", functions() - held)
print("not function", pcall(pages.addPageEventListener, pages, 1))

local frame, before = 0, 0
d:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if frame == 20 then
        print("scroll events", table.concat(events, ","))
        local q = sv:getInnerPosition()
        print("arrived", q.x, q.y)
        before = functions()
        sv:removeFromParent()
        list:removeFromParent()
        sv, list = nil, nil
    elseif frame == 22 then
        -- The scroll view's and the list's listeners went with them.
        print("released", before - functions())
        AdapterToLua:endGame()
    end
end, 0, false)
