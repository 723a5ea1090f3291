-- The composites of xui: every class a script can make that keeps children
-- of its own. Each row's listeners call back into the widget, so the
-- driver's taps and swipes reach the kept children through them too.
local function rect(x, y, w, h) return { x = x, y = y, width = w, height = h } end
local function size(w, h) return { width = w, height = h } end
local white = { r = 255, g = 255, b = 255 }
local red4 = { r = 255, g = 0, b = 0, a = 255 }

local factory = "a factory: makes a new widget and touches no children of this one"

-- A texture, a frame of it and that frame under a name, for the nine-slice
-- sprite's frame and texture forms.
local function texture(ctx) return cc.Director:getInstance():getTextureCache():addImage(ctx.img) end
local function frame(ctx) return cc.SpriteFrame:createWithTexture(texture(ctx), rect(0, 0, 60, 30)) end
local frameName = "ownership_xui_frame"
local function namedFrame(ctx)
    local cache = cc.SpriteFrameCache:getInstance()
    if not cache:getSpriteFrame(frameName) then cache:addSpriteFrame(frame(ctx), frameName) end
    return frameName
end

-- The calls of a row: one without arguments for each name, and the others.
local function plain(names, others)
    for _, name in ipairs(names) do
        others[name] = function(w) w[name](w) end
    end
    return others
end

local function touchable(w)
    w:setTouchEnabled(true)
    return w
end

return {
    {
        class = "XImage",
        make = function(ctx)
            local w = touchable(XImage:create(ctx.img, false))
            w:addClickEventListener(function(s) s:setGrey(not s:isGrey()) end)
            return w
        end,
        skip = { create = factory, create9Sprite = factory },
        calls = plain({
            "getCapInsets", "getDescription", "getRenderer", "getTextureRect", "isGrey", "isScale9Enabled"
        }, {
            loadTexture = function(w, ctx) w:loadTexture(ctx.img2, false) end,
            setCapInsets = function(w) w:setCapInsets(rect(10, 5, 40, 20)) end,
            setContentSize = function(w) w:setContentSize(size(80, 40)) end,
            setGrey = function(w) w:setGrey(not w:isGrey()) end,
            setScale9Enabled = function(w) w:setScale9Enabled(not w:isScale9Enabled()) end,
            setTextureRect = function(w) w:setTextureRect(rect(0, 0, 30, 30)) end,
        }),
    },
    {
        class = "XScale9Sprite",
        make = function(ctx)
            local w = XScale9Sprite:create(ctx.img)
            w:setContentSize(size(120, 60))
            return w
        end,
        skip = {
            create = factory, createWithSpriteFrame = factory, createWithSpriteFrameName = factory,
            createWithTexture = factory,
        },
        calls = plain({
            "getCapInsets", "getDescription", "getTexture", "getTextureRect", "init", "isGrey",
            "isTextureRectRotated"
        }, {
            -- Not the (insets, file) form: the (file, rect) form of the same count
            -- is tried first and logs its failed conversion.
            initWithFile = function(w, ctx)
                w:initWithFile(ctx.img)
                w:initWithFile(ctx.img, rect(0, 0, 30, 30))
                w:initWithFile(ctx.img, rect(0, 0, 60, 30), rect(5, 5, 10, 10))
            end,
            initWithSpriteFrame = function(w, ctx)
                w:initWithSpriteFrame(frame(ctx))
                w:initWithSpriteFrame(frame(ctx), rect(5, 5, 10, 10))
            end,
            initWithSpriteFrameName = function(w, ctx)
                w:initWithSpriteFrameName(namedFrame(ctx))
                w:initWithSpriteFrameName(namedFrame(ctx), rect(5, 5, 10, 10))
            end,
            initWithTexture = function(w, ctx) w:initWithTexture(texture(ctx), rect(0, 0, 60, 30), rect(0, 0, 0, 0)) end,
            resizableSpriteWithCapInsets = function(w) w:resizableSpriteWithCapInsets(rect(5, 5, 10, 10)) end,
            setCapInsets = function(w) w:setCapInsets(rect(10, 5, 40, 20)) end,
            setGrey = function(w) w:setGrey(not w:isGrey()) end,
            setInsetBottom = function(w) w:setInsetBottom(4) end,
            setInsetLeft = function(w) w:setInsetLeft(4) end,
            setInsetRight = function(w) w:setInsetRight(4) end,
            setInsetTop = function(w) w:setInsetTop(4) end,
            setSpriteFrame = function(w, ctx) w:setSpriteFrame(frame(ctx)) end,
            updateWithTexture = function(w, ctx)
                w:updateWithTexture(texture(ctx), rect(0, 0, 60, 30), rect(0, 0, 0, 0), false)
            end,
        }),
    },
    {
        class = "XButton",
        make = function(ctx)
            local w = XButton:create(ctx.img, ctx.img2, ctx.img, false)
            w:setTitleText("b")
            w:addClickEventListener(function(s) s:setTogglePressed(not s:isTogglePressed()) end)
            return w
        end,
        skip = { create = factory, create9Sprite = factory },
        calls = plain({
            "getCapInsets", "getDescription", "getDisabledImage", "getNormalImage", "getSelectedImage",
            "getTitleColor", "getTitleFontName", "getTitleFontSize", "getTitleLabel", "getTitleText",
            "isScale9Enabled", "isToggle", "isTogglePressed"
        }, {
            loadTextureDisabled = function(w, ctx) w:loadTextureDisabled(ctx.img2, false) end,
            loadTextureNormal = function(w, ctx) w:loadTextureNormal(ctx.img, false) end,
            loadTextureSelected = function(w, ctx) w:loadTextureSelected(ctx.img2, false) end,
            loadTextures = function(w, ctx) w:loadTextures(ctx.img, ctx.img2, ctx.img2, false) end,
            setCapInsets = function(w) w:setCapInsets(rect(10, 5, 40, 20)) end,
            setContentSize = function(w) w:setContentSize(size(90, 40)) end,
            setScale9Enabled = function(w) w:setScale9Enabled(not w:isScale9Enabled()) end,
            setTitle = function(w, ctx) w:setTitle("t", white, 18, ctx.font) end,
            setTitleColor = function(w) w:setTitleColor(white) end,
            setTitleFontName = function(w, ctx) w:setTitleFontName(ctx.font) end,
            setTitleFontSize = function(w) w:setTitleFontSize(16) end,
            setTitleText = function(w) w:setTitleText("title") end,
            setToggle = function(w) w:setToggle(not w:isToggle()) end,
            setTogglePressed = function(w) w:setTogglePressed(not w:isTogglePressed()) end,
        }),
    },
    {
        class = "XCheckBox",
        make = function(ctx)
            local w = XCheckBox:create(ctx.img, ctx.img2, ctx.img2, ctx.img, ctx.img2, false)
            w:addClickEventListener(function(s) s:setEnabled(true) end)
            return w
        end,
        skip = { create = factory },
        calls = plain({
            "getDescription", "isSelected"
        }, {
            loadTextureBgDisabled = function(w, ctx) w:loadTextureBgDisabled(ctx.img, false) end,
            loadTextureBgNormal = function(w, ctx) w:loadTextureBgNormal(ctx.img, false) end,
            loadTextureBgSeleted = function(w, ctx) w:loadTextureBgSeleted(ctx.img2, false) end,
            loadTextureCrossDisabled = function(w, ctx) w:loadTextureCrossDisabled(ctx.img, false) end,
            loadTextureCrossNormal = function(w, ctx) w:loadTextureCrossNormal(ctx.img2, false) end,
            loadTextures = function(w, ctx) w:loadTextures(ctx.img, ctx.img2, ctx.img2, ctx.img, ctx.img2, false) end,
            setSelected = function(w)
                w:setSelected(not w:isSelected())
                w:setEnabled(false)
                w:setEnabled(true)
            end,
        }),
    },
    {
        class = "XLoadingBar",
        make = function(ctx)
            local w = XLoadingBar:create(ctx.img, false)
            w:loadBgTexture(ctx.img2, false)
            w:setPercent(40)
            return w
        end,
        skip = { create = factory },
        calls = plain({
            "getCapInsets", "getDescription", "getPercent", "getRendererPercent", "isScale9Enabled"
        }, {
            addLoadingEventListener = function(w)
                w:addLoadingEventListener(function(s, p) s:getCapInsets() end)
            end,
            loadBgTexture = function(w, ctx) w:loadBgTexture(ctx.img2, false) end,
            loadTexture = function(w, ctx) w:loadTexture(ctx.img, false) end,
            setCapInsets = function(w) w:setCapInsets(rect(10, 5, 40, 20)) end,
            setContentSize = function(w) w:setContentSize(size(80, 30)) end,
            -- Animated: the bar is drawn again on the frames that follow.
            setPercent = function(w)
                w:setPercent((w:getPercent() + 37) % 100, 300)
                w:setPercent(10)
                w:setPercent(90, 500)
            end,
            setScale9Enabled = function(w) w:setScale9Enabled(not w:isScale9Enabled()) end,
        }),
    },
    {
        class = "XSlider",
        make = function(ctx)
            local w = XSlider:create(ctx.img, ctx.img, ctx.img2, false)
            w:setPercent(50)  -- the ball at the centre, where the driver taps
            return w
        end,
        skip = { create = factory, create9Sprite = factory },
        calls = plain({
            "getBallImage", "getBarCapInsets", "getBarImage", "getDescription", "getMaxPercent",
            "getMinPercent", "getPercent", "getProgress", "getProgressCapInsets", "isBarScale9Enabled",
            "isProgressScale9Enabled"
        }, {
            addSliderEventListener = function(w)
                w:addSliderEventListener(function(s, p) s:getBallImage() end)
            end,
            loadTextureBall = function(w, ctx) w:loadTextureBall(ctx.img2, false) end,
            loadTextureBar = function(w, ctx) w:loadTextureBar(ctx.img2, false) end,
            loadTextureProgress = function(w, ctx) w:loadTextureProgress(ctx.img, false) end,
            setBarCapInsets = function(w) w:setBarCapInsets(rect(10, 5, 40, 20)) end,
            setBarScale9Enabled = function(w) w:setBarScale9Enabled(not w:isBarScale9Enabled()) end,
            setContentSize = function(w) w:setContentSize(size(100, 30)) end,
            setMaxPercent = function(w) w:setMaxPercent(90) end,
            setMinPercent = function(w) w:setMinPercent(10) end,
            setPercent = function(w) w:setPercent(50) end,
            setProgressCapInsets = function(w) w:setProgressCapInsets(rect(10, 5, 40, 20)) end,
            setProgressScale9Enabled = function(w) w:setProgressScale9Enabled(not w:isProgressScale9Enabled()) end,
        }),
    },
    {
        class = "XJoystick",
        make = function(ctx) return XJoystick:create(ctx.img, ctx.img2, false) end,
        skip = { create = factory },
        calls = plain({
            "getDescription"
        }, {
            addJoystickEventListener = function(w)
                w:addJoystickEventListener(function(s, t, dx, dy) s:setRadius(20) end)
            end,
            loadTextureBg = function(w, ctx) w:loadTextureBg(ctx.img, false) end,
            loadTextureJoystick = function(w, ctx) w:loadTextureJoystick(ctx.img2, false) end,
            loadTextures = function(w, ctx) w:loadTextures(ctx.img, ctx.img2, false) end,
            setEventInterval = function(w) w:setEventInterval(0) end,
            setRadius = function(w) w:setRadius(25) end,
        }),
    },
    {
        class = "XText",
        make = function(ctx)
            local w = touchable(XText:create("text", ctx.font, 20))
            w:setUnderLine(true)
            w:addClickEventListener(function(s) s:setString(s:getString() .. "!") end)
            return w
        end,
        skip = { create = factory },
        calls = plain({
            "disableEffect", "enableShadow", "getContentSize", "getDescription", "getDimensions",
            "getFontName", "getFontSize", "getHorizontalAlignment", "getLabel", "getString", "getTextColor",
            "getUnderLine", "getVerticalAlignment", "isIgnoreSize", "isSystemFont"
        }, {
            enableGlow = function(w) w:enableGlow(red4) end,
            enableOutline = function(w) w:enableOutline(red4, 2) end,
            setColor = function(w) w:setColor(white) end,
            setDimensions = function(w) w:setDimensions(size(100, 0)) end,
            setFontName = function(w, ctx) w:setFontName(ctx.font) end,
            setFontSize = function(w) w:setFontSize(18) end,
            setHorizontalAlignment = function(w) w:setHorizontalAlignment(1) end,
            setIgnoreSize = function(w) w:setIgnoreSize(false) end,
            setString = function(w) w:setString("text again") end,
            setTextColor = function(w) w:setTextColor(red4) end,
            setUnderLine = function(w) w:setUnderLine(not w:getUnderLine()) end,
            setVerticalAlignment = function(w) w:setVerticalAlignment(1) end,
        }),
    },
    {
        class = "XLayout",
        make = function(ctx)
            local w = touchable(XLayout:create(100, 60))
            w:setBackGroundColor(white)
            w:setClippingEnabled(true)
            w:addChild(XImage:create(ctx.img, false))
            w:addClickEventListener(function(s) s:setBackGroundColorOpacity(200) end)
            return w
        end,
        skip = { create = factory },
        calls = plain({
            "getBackGroundColor", "getBackGroundColorOpacity", "getDescription", "isClippingEnabled"
        }, {
            removeAllChildrenExInner = function(w, ctx)
                w:addChild(XImage:create(ctx.img, false))
                w:removeAllChildrenExInner()
            end,
            removeAllChildrenWithCleanup = function(w) w:removeAllChildrenWithCleanup(true) end,
            setBackGroundColor = function(w) w:setBackGroundColor(white) end,
            setBackGroundColorOpacity = function(w) w:setBackGroundColorOpacity(128) end,
            setClippingEnabled = function(w) w:setClippingEnabled(true) end,
        }),
    },
    {
        class = "XScrollView",
        make = function(ctx)
            local w = XScrollView:create(3)
            w:setContentSize(size(100, 60))
            w:setInnerContainerSize(size(300, 200))
            w:setBackGroundColor(white)
            w:setBounceEnabled(true)
            w:addChild(XImage:create(ctx.img, false))
            return w
        end,
        skip = { create = factory },
        calls = plain({
            "getDescription", "getInnerContainer", "getInnerContainerSize", "getInnerPosition",
            "getScorllDirection", "isBounceEnabled", "jumpToBottom", "jumpToBottomLeft", "jumpToBottomRight",
            "jumpToLeft", "jumpToRight", "jumpToTop", "jumpToTopLeft", "jumpToTopRight"
        }, {
            addScrollEventListener = function(w)
                w:addScrollEventListener(function(s, t, dx, dy) s:getInnerPosition() end)
            end,
            jumpToPercentBoth = function(w) w:jumpToPercentBoth({ x = 30, y = 30 }) end,
            jumpToPercentHorizontal = function(w) w:jumpToPercentHorizontal(40) end,
            jumpToPercentVertical = function(w) w:jumpToPercentVertical(40) end,
            jumpToPosition = function(w) w:jumpToPosition({ x = -20, y = -20 }) end,
            jumpToPositionX = function(w) w:jumpToPositionX(-10) end,
            jumpToPositionY = function(w) w:jumpToPositionY(-10) end,
            -- A pair, so that the view ends both calls in the running scene.
            onEnter = function(w) w:onExit() w:onEnter() end,
            onExit = function(w) w:onExit() w:onEnter() end,
            removeAllChildrenExInner = function(w, ctx)
                w:addChild(XImage:create(ctx.img, false))
                w:removeAllChildrenExInner()
            end,
            scrollToBottom = function(w) w:scrollToBottom(0.05, true) end,
            scrollToBottomLeft = function(w) w:scrollToBottomLeft(0.05, false) end,
            scrollToBottomRight = function(w) w:scrollToBottomRight(0.05, true) end,
            scrollToLeft = function(w) w:scrollToLeft(0.05, false) end,
            scrollToPercentBoth = function(w) w:scrollToPercentBoth({ x = 50, y = 50 }, 0.05, true) end,
            scrollToPercentHorizontal = function(w) w:scrollToPercentHorizontal(50, 0.05, false) end,
            scrollToPercentVertical = function(w) w:scrollToPercentVertical(50, 0.05, true) end,
            scrollToPosition = function(w) w:scrollToPosition({ x = -30, y = -30 }, 0.05, false) end,
            scrollToPositionX = function(w) w:scrollToPositionX(-40, 0.05, true) end,
            scrollToPositionY = function(w) w:scrollToPositionY(-40, 0.05, false) end,
            scrollToRight = function(w) w:scrollToRight(0.05, true) end,
            scrollToTop = function(w) w:scrollToTop(0.05, false) end,
            scrollToTopLeft = function(w) w:scrollToTopLeft(0.05, true) end,
            scrollToTopRight = function(w) w:scrollToTopRight(0.2, false) end,
            setBounceEnabled = function(w) w:setBounceEnabled(not w:isBounceEnabled()) end,
            setInnerContainerSize = function(w) w:setInnerContainerSize(size(250, 150)) end,
            setScorllDirection = function(w) w:setScorllDirection(3) end,
        }),
    },
    {
        class = "XListView",
        make = function(ctx)
            local w = XListView:create(1)
            w:setContentSize(size(100, 60))
            for _ = 1, 4 do w:pushBackItem(touchable(XImage:create(ctx.img, false))) end
            return w
        end,
        skip = { create = factory },
        calls = plain({
            "getCurIndex", "getDescription", "getGravity", "getItems", "getItemsInterval", "getMargin",
            "moveFrontToLast", "refreshView", "removeFirstItem", "removeLastItem", "requestRefreshView"
        }, {
            addListEventListener = function(w)
                w:addListEventListener(function(s, t, index) s:getItem(index) end)
            end,
            getIndex = function(w) w:getIndex(w:getItem(0) or XLayout:create()) end,
            getItem = function(w) w:getItem(1) end,
            insertItem = function(w, ctx) w:insertItem(touchable(XImage:create(ctx.img2, false)), 0) end,
            pushBackItem = function(w, ctx) w:pushBackItem(touchable(XImage:create(ctx.img, false))) end,
            pushFrontItem = function(w, ctx) w:pushFrontItem(touchable(XImage:create(ctx.img, false))) end,
            -- The list is filled again at once: the driver's touches land on items.
            removeAllItems = function(w, ctx)
                w:removeAllItems()
                for _ = 1, 3 do w:pushBackItem(touchable(XImage:create(ctx.img, false))) end
            end,
            removeItem = function(w, ctx)
                local item = XLayout:create(20, 20)
                w:pushBackItem(item)
                w:removeItem(item)
            end,
            removeItemByIndex = function(w) w:removeItemByIndex(1) end,
            setGravity = function(w) w:setGravity(1) end,
            setInnerContainerSize = function(w) w:setInnerContainerSize(size(300, 300)) end,
            setItemsInterval = function(w) w:setItemsInterval(3) end,
            setMargin = function(w) w:setMargin(2) end,
            setScorllDirection = function(w) w:setScorllDirection(1) end,
        }),
    },
    {
        class = "XPageView",
        make = function(ctx)
            local w = XPageView:create(2)
            w:setContentSize(size(100, 60))
            for _ = 1, 3 do
                local page = XLayout:create(100, 60)
                page:addChild(XImage:create(ctx.img, false))
                w:pushBackPage(page)
            end
            return w
        end,
        skip = { create = factory },
        calls = plain({
            "getCurIndex", "getDescription", "getPageCount", "getPages", "refreshView", "removeFirstPage",
            "removeLastPage", "requestRefreshView"
        }, {
            addPageEventListener = function(w)
                w:addPageEventListener(function(s, index) s:getPage(index) end)
            end,
            addWidgetToPage = function(w, ctx) w:addWidgetToPage(XImage:create(ctx.img2, false), 0) end,
            getIndex = function(w) w:getIndex(w:getPage(0) or XLayout:create()) end,
            getPage = function(w) w:getPage(1) end,
            insertPage = function(w) w:insertPage(XLayout:create(100, 60), 1) end,
            jumpToPage = function(w) w:jumpToPage(1) end,
            pushBackPage = function(w) w:pushBackPage(XLayout:create(100, 60)) end,
            pushFrontPage = function(w) w:pushFrontPage(XLayout:create(100, 60)) end,
            removeAllPages = function(w)
                w:removeAllPages()
                for _ = 1, 2 do w:pushBackPage(XLayout:create(100, 60)) end
            end,
            removePage = function(w)
                local page = XLayout:create(100, 60)
                w:pushBackPage(page)
                w:removePage(page)
            end,
            removePageByIndex = function(w) w:removePageByIndex(1) end,
            scrollToPage = function(w) w:scrollToPage(0) end,
            setInnerContainerSize = function(w) w:setInnerContainerSize(size(300, 60)) end,
            setScorllDirection = function(w) w:setScorllDirection(2) end,
        }),
    },
    {
        class = "XRichText",
        make = function(ctx)
            local w = touchable(XRichText:create())
            w:setContentSize(size(100, 60))
            local text = XRichElementText:create("rich text over lines", ctx.font, 16)
            text:setUnderLine(true)
            w:pushBackElement(text)
            w:pushBackImage(ctx.img, false)
            w:pushBackElement(XRichElementCustom:create(cc.Sprite:create(ctx.img2)))
            w:addClickEventListener(function(s) s:refreshView() end)
            return w
        end,
        skip = { create = factory },
        calls = plain({
            "getDescription", "getHorizontalAlignment", "getInnerContainerSize", "getMaxLine",
            "getVerticalAlignment", "getVerticalSpace", "getinnerContainer", "isClippingContent",
            "isIgnoreSize", "refreshView", "requestRefreshView"
        }, {
            insertElement = function(w, ctx) w:insertElement(XRichElementText:create("in", ctx.font, 16), 0) end,
            pushBackElement = function(w, ctx) w:pushBackElement(XRichElementText:create("more", ctx.font, 16)) end,
            pushBackImage = function(w, ctx) w:pushBackImage(ctx.img2, false) end,
            -- Filled again at once, so the next layout has runs to cut.
            removeAllElements = function(w, ctx)
                w:removeAllElements()
                w:pushBackElement(XRichElementText:create("again over lines", ctx.font, 16))
            end,
            removeElement = function(w, ctx)
                local e = XRichElementText:create("gone", ctx.font, 16)
                w:pushBackElement(e)
                w:removeElement(e)
                w:pushBackElement(e)
                w:removeElement(0)
            end,
            setHorizontalAlignment = function(w) w:setHorizontalAlignment((w:getHorizontalAlignment() + 1) % 3) end,
            setIgnoreSize = function(w) w:setIgnoreSize(not w:isIgnoreSize()) end,
            setMaxLine = function(w) w:setMaxLine(3) end,
            setVerticalAlignment = function(w) w:setVerticalAlignment((w:getVerticalAlignment() + 1) % 3) end,
            setVerticalSpace = function(w) w:setVerticalSpace(2) end,
        }),
    },
    {
        class = "XEditBox",
        make = function(ctx)
            local w = XEditBox:create(size(120, 40), ctx.img, rect(0, 0, 0, 0), false)
            w:setPlaceHolder("name")
            return w
        end,
        skip = { create = factory },
        calls = plain({
            "getAdjustHeight", "getDescription", "getHorizontalAlignment", "getInputFlag", "getInputMode",
            "getMaxLength", "getPlaceHolder", "getReturnType", "getText", "getVerticalAlignment"
        }, {
            addEditBoxEventListener = function(w)
                w:addEditBoxEventListener(function(s, t) s:setText(s:getText()) end)
            end,
            setAnchorPoint = function(w) w:setAnchorPoint({ x = 0.5, y = 0.5 }) end,
            setFont = function(w) w:setFont("DejaVu Sans", 18) end,
            setFontColor = function(w) w:setFontColor(white) end,
            setHorizontalAlignment = function(w) w:setHorizontalAlignment(2) end,
            setInputFlag = function(w) w:setInputFlag(0) end,
            setInputMode = function(w) w:setInputMode(6) end,
            setMaxLength = function(w) w:setMaxLength(20) end,
            setPlaceHolder = function(w) w:setPlaceHolder("place") end,
            setPlaceholderFont = function(w) w:setPlaceholderFont("DejaVu Sans", 16) end,
            setPlaceholderFontColor = function(w) w:setPlaceholderFontColor(white) end,
            setPosition = function(w, ctx)
                w:setPosition(ctx.x, ctx.y)
                w:setPosition({ x = ctx.x, y = ctx.y })
            end,
            setReturnType = function(w) w:setReturnType(1) end,
            setText = function(w) w:setText("text") end,
            setVerticalAlignment = function(w) w:setVerticalAlignment(0) end,
            setVisible = function(w) w:setVisible(true) end,
        }),
    },
}
