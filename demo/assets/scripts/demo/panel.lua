-- The widget panel at the view's right edge: a list of text items, pages to
-- flip, a rich text line and an edit box. Closing removes it with all its
-- widgets and their listeners; opening builds it anew.
local M = {}

local FONT = "res/font/DejaVuSans.ttf"
local SYSTEM_FONT = "DejaVu Sans"  -- XText and XEditBox take a system font's name
local X, Y, W, H = 750, 110, 200, 490

local function text(s, size)
    return XText:create(s, SYSTEM_FONT, size or 16)
end

local function build()
    local panel = XLayout:create(W, H)
    panel:setPosition(X, Y)
    panel:setBackGroundColor({ r = 20, g = 30, b = 40 })
    panel:setBackGroundColorOpacity(160)
    -- Its ground takes the touches no widget of it takes: the map behind
    -- the panel hears no click through it.
    panel:setTouchEnabled(true)

    local list = XListView:create()
    list:setContentSize({ width = W - 20, height = 150 })
    list:setPosition(10, H - 160)
    list:setItemsInterval(4)
    for i = 1, 8 do
        local item = XLayout:create(W - 20, 22)
        local t = text("list item " .. i)
        t:setPosition(60, 11)
        item:addChild(t)
        list:pushBackItem(item)
    end
    list:refreshView()
    list:jumpToTop()  -- the first items first
    panel:addChild(list)

    local pages = XPageView:create()
    pages:setContentSize({ width = W - 20, height = 120 })
    pages:setPosition(10, H - 300)
    for i = 1, 3 do
        local page = XLayout:create(W - 20, 120)
        local t = text("page " .. i .. " of 3: drag", 16)
        t:setPosition((W - 20) / 2, 60)
        page:addChild(t)
        pages:pushBackPage(page)
    end
    panel:addChild(pages)

    local rich = XRichText:create()
    rich:setContentSize({ width = W - 20, height = 30 })
    rich:setPosition(10 + (W - 20) / 2, H - 330)
    rich:pushBackElement(XRichElementText:create("rich ", FONT, 16, { r = 255, g = 220, b = 80 }))
    rich:pushBackElement(XRichElementText:create("text ", FONT, 16, { r = 120, g = 220, b = 255 }))
    rich:pushBackElement(XRichElementText:create("line", FONT, 16, { r = 160, g = 255, b = 120 }))
    panel:addChild(rich)

    local edit = XEditBox:create({ width = W - 20, height = 30 }, "ui_bar.png")
    if edit then
        edit:setPosition(10 + (W - 20) / 2, H - 380)
        edit:setFont(SYSTEM_FONT, 16)
        edit:setPlaceHolder("type here")
        panel:addChild(edit)
    end
    return { root = panel, list = list, pages = pages, rich = rich, edit = edit }
end

-- The panel's group and its widgets; open/close/toggle it.
function M.create(scene, group)
    local self = { widgets = nil }
    function self.open()
        if self.widgets then return end
        self.widgets = build()
        scene:addChildToRenderGroup(self.widgets.root, group)
    end
    function self.close()
        if not self.widgets then return end
        self.widgets.root:removeFromParent()
        self.widgets = nil
    end
    function self.toggle()
        if self.widgets then self.close() else self.open() end
        return self.widgets ~= nil
    end
    self.open()
    return self
end

return M
