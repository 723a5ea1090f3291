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
        calls = {
            getCapInsets = function(w) w:getCapInsets() end,
            getDescription = function(w) w:getDescription() end,
            getRenderer = function(w) w:getRenderer() end,
            getTextureRect = function(w) w:getTextureRect() end,
            isGrey = function(w) w:isGrey() end,
            isScale9Enabled = function(w) w:isScale9Enabled() end,
            loadTexture = function(w, ctx) w:loadTexture(ctx.img2, false) end,
            setCapInsets = function(w) w:setCapInsets(rect(10, 5, 40, 20)) end,
            setContentSize = function(w) w:setContentSize(size(80, 40)) end,
            setGrey = function(w) w:setGrey(not w:isGrey()) end,
            setScale9Enabled = function(w) w:setScale9Enabled(not w:isScale9Enabled()) end,
            setTextureRect = function(w) w:setTextureRect(rect(0, 0, 30, 30)) end,
        },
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
        calls = {
            getCapInsets = function(w) w:getCapInsets() end,
            getDescription = function(w) w:getDescription() end,
            getTexture = function(w) w:getTexture() end,
            getTextureRect = function(w) w:getTextureRect() end,
            init = function(w) w:init() end,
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
            isGrey = function(w) w:isGrey() end,
            isTextureRectRotated = function(w) w:isTextureRectRotated() end,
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
        },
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
        calls = {
            getCapInsets = function(w) w:getCapInsets() end,
            getDescription = function(w) w:getDescription() end,
            getDisabledImage = function(w) w:getDisabledImage() end,
            getNormalImage = function(w) w:getNormalImage() end,
            getSelectedImage = function(w) w:getSelectedImage() end,
            getTitleColor = function(w) w:getTitleColor() end,
            getTitleFontName = function(w) w:getTitleFontName() end,
            getTitleFontSize = function(w) w:getTitleFontSize() end,
            getTitleLabel = function(w) w:getTitleLabel() end,
            getTitleText = function(w) w:getTitleText() end,
            isScale9Enabled = function(w) w:isScale9Enabled() end,
            isToggle = function(w) w:isToggle() end,
            isTogglePressed = function(w) w:isTogglePressed() end,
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
        },
    },
    {
        class = "XCheckBox",
        make = function(ctx)
            local w = XCheckBox:create(ctx.img, ctx.img2, ctx.img2, ctx.img, ctx.img2, false)
            w:addClickEventListener(function(s) s:setEnabled(true) end)
            return w
        end,
        skip = { create = factory },
        calls = {
            getDescription = function(w) w:getDescription() end,
            isSelected = function(w) w:isSelected() end,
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
        },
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
        calls = {
            addLoadingEventListener = function(w)
                w:addLoadingEventListener(function(s, p) s:getCapInsets() end)
            end,
            getCapInsets = function(w) w:getCapInsets() end,
            getDescription = function(w) w:getDescription() end,
            getPercent = function(w) w:getPercent() end,
            getRendererPercent = function(w) w:getRendererPercent() end,
            isScale9Enabled = function(w) w:isScale9Enabled() end,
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
        },
    },
    {
        class = "XSlider",
        make = function(ctx)
            local w = XSlider:create(ctx.img, ctx.img, ctx.img2, false)
            w:setPercent(50)  -- the ball at the centre, where the driver taps
            return w
        end,
        skip = { create = factory, create9Sprite = factory },
        calls = {
            addSliderEventListener = function(w)
                w:addSliderEventListener(function(s, p) s:getBallImage() end)
            end,
            getBallImage = function(w) w:getBallImage() end,
            getBarCapInsets = function(w) w:getBarCapInsets() end,
            getBarImage = function(w) w:getBarImage() end,
            getDescription = function(w) w:getDescription() end,
            getMaxPercent = function(w) w:getMaxPercent() end,
            getMinPercent = function(w) w:getMinPercent() end,
            getPercent = function(w) w:getPercent() end,
            getProgress = function(w) w:getProgress() end,
            getProgressCapInsets = function(w) w:getProgressCapInsets() end,
            isBarScale9Enabled = function(w) w:isBarScale9Enabled() end,
            isProgressScale9Enabled = function(w) w:isProgressScale9Enabled() end,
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
        },
    },
    {
        class = "XJoystick",
        make = function(ctx) return XJoystick:create(ctx.img, ctx.img2, false) end,
        skip = { create = factory },
        calls = {
            addJoystickEventListener = function(w)
                w:addJoystickEventListener(function(s, t, dx, dy) s:setRadius(20) end)
            end,
            getDescription = function(w) w:getDescription() end,
            loadTextureBg = function(w, ctx) w:loadTextureBg(ctx.img, false) end,
            loadTextureJoystick = function(w, ctx) w:loadTextureJoystick(ctx.img2, false) end,
            loadTextures = function(w, ctx) w:loadTextures(ctx.img, ctx.img2, false) end,
            setEventInterval = function(w) w:setEventInterval(0) end,
            setRadius = function(w) w:setRadius(25) end,
        },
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
        calls = {
            disableEffect = function(w) w:disableEffect() end,
            enableGlow = function(w) w:enableGlow(red4) end,
            enableOutline = function(w) w:enableOutline(red4, 2) end,
            enableShadow = function(w) w:enableShadow() end,
            getContentSize = function(w) w:getContentSize() end,
            getDescription = function(w) w:getDescription() end,
            getDimensions = function(w) w:getDimensions() end,
            getFontName = function(w) w:getFontName() end,
            getFontSize = function(w) w:getFontSize() end,
            getHorizontalAlignment = function(w) w:getHorizontalAlignment() end,
            getLabel = function(w) w:getLabel() end,
            getString = function(w) w:getString() end,
            getTextColor = function(w) w:getTextColor() end,
            getUnderLine = function(w) w:getUnderLine() end,
            getVerticalAlignment = function(w) w:getVerticalAlignment() end,
            isIgnoreSize = function(w) w:isIgnoreSize() end,
            isSystemFont = function(w) w:isSystemFont() end,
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
        },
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
        calls = {
            getBackGroundColor = function(w) w:getBackGroundColor() end,
            getBackGroundColorOpacity = function(w) w:getBackGroundColorOpacity() end,
            getDescription = function(w) w:getDescription() end,
            isClippingEnabled = function(w) w:isClippingEnabled() end,
            removeAllChildrenExInner = function(w, ctx)
                w:addChild(XImage:create(ctx.img, false))
                w:removeAllChildrenExInner()
            end,
            removeAllChildrenWithCleanup = function(w) w:removeAllChildrenWithCleanup(true) end,
            setBackGroundColor = function(w) w:setBackGroundColor(white) end,
            setBackGroundColorOpacity = function(w) w:setBackGroundColorOpacity(128) end,
            setClippingEnabled = function(w) w:setClippingEnabled(true) end,
        },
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
        calls = {
            addScrollEventListener = function(w)
                w:addScrollEventListener(function(s, t, dx, dy) s:getInnerPosition() end)
            end,
            getDescription = function(w) w:getDescription() end,
            getInnerContainer = function(w) w:getInnerContainer() end,
            getInnerContainerSize = function(w) w:getInnerContainerSize() end,
            getInnerPosition = function(w) w:getInnerPosition() end,
            getScorllDirection = function(w) w:getScorllDirection() end,
            isBounceEnabled = function(w) w:isBounceEnabled() end,
            jumpToBottom = function(w) w:jumpToBottom() end,
            jumpToBottomLeft = function(w) w:jumpToBottomLeft() end,
            jumpToBottomRight = function(w) w:jumpToBottomRight() end,
            jumpToLeft = function(w) w:jumpToLeft() end,
            jumpToPercentBoth = function(w) w:jumpToPercentBoth({ x = 30, y = 30 }) end,
            jumpToPercentHorizontal = function(w) w:jumpToPercentHorizontal(40) end,
            jumpToPercentVertical = function(w) w:jumpToPercentVertical(40) end,
            jumpToPosition = function(w) w:jumpToPosition({ x = -20, y = -20 }) end,
            jumpToPositionX = function(w) w:jumpToPositionX(-10) end,
            jumpToPositionY = function(w) w:jumpToPositionY(-10) end,
            jumpToRight = function(w) w:jumpToRight() end,
            jumpToTop = function(w) w:jumpToTop() end,
            jumpToTopLeft = function(w) w:jumpToTopLeft() end,
            jumpToTopRight = function(w) w:jumpToTopRight() end,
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
        },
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
        calls = {
            addListEventListener = function(w)
                w:addListEventListener(function(s, t, index) s:getItem(index) end)
            end,
            getCurIndex = function(w) w:getCurIndex() end,
            getDescription = function(w) w:getDescription() end,
            getGravity = function(w) w:getGravity() end,
            getIndex = function(w) w:getIndex(w:getItem(0) or XLayout:create()) end,
            getItem = function(w) w:getItem(1) end,
            getItems = function(w) w:getItems() end,
            getItemsInterval = function(w) w:getItemsInterval() end,
            getMargin = function(w) w:getMargin() end,
            insertItem = function(w, ctx) w:insertItem(touchable(XImage:create(ctx.img2, false)), 0) end,
            moveFrontToLast = function(w) w:moveFrontToLast() end,
            pushBackItem = function(w, ctx) w:pushBackItem(touchable(XImage:create(ctx.img, false))) end,
            pushFrontItem = function(w, ctx) w:pushFrontItem(touchable(XImage:create(ctx.img, false))) end,
            refreshView = function(w) w:refreshView() end,
            -- The list is filled again at once: the driver's touches land on items.
            removeAllItems = function(w, ctx)
                w:removeAllItems()
                for _ = 1, 3 do w:pushBackItem(touchable(XImage:create(ctx.img, false))) end
            end,
            removeFirstItem = function(w) w:removeFirstItem() end,
            removeItem = function(w, ctx)
                local item = XLayout:create(20, 20)
                w:pushBackItem(item)
                w:removeItem(item)
            end,
            removeItemByIndex = function(w) w:removeItemByIndex(1) end,
            removeLastItem = function(w) w:removeLastItem() end,
            requestRefreshView = function(w) w:requestRefreshView() end,
            setGravity = function(w) w:setGravity(1) end,
            setInnerContainerSize = function(w) w:setInnerContainerSize(size(300, 300)) end,
            setItemsInterval = function(w) w:setItemsInterval(3) end,
            setMargin = function(w) w:setMargin(2) end,
            setScorllDirection = function(w) w:setScorllDirection(1) end,
        },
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
        calls = {
            addPageEventListener = function(w)
                w:addPageEventListener(function(s, index) s:getPage(index) end)
            end,
            addWidgetToPage = function(w, ctx) w:addWidgetToPage(XImage:create(ctx.img2, false), 0) end,
            getCurIndex = function(w) w:getCurIndex() end,
            getDescription = function(w) w:getDescription() end,
            getIndex = function(w) w:getIndex(w:getPage(0) or XLayout:create()) end,
            getPage = function(w) w:getPage(1) end,
            getPageCount = function(w) w:getPageCount() end,
            getPages = function(w) w:getPages() end,
            insertPage = function(w) w:insertPage(XLayout:create(100, 60), 1) end,
            jumpToPage = function(w) w:jumpToPage(1) end,
            pushBackPage = function(w) w:pushBackPage(XLayout:create(100, 60)) end,
            pushFrontPage = function(w) w:pushFrontPage(XLayout:create(100, 60)) end,
            refreshView = function(w) w:refreshView() end,
            removeAllPages = function(w)
                w:removeAllPages()
                for _ = 1, 2 do w:pushBackPage(XLayout:create(100, 60)) end
            end,
            removeFirstPage = function(w) w:removeFirstPage() end,
            removeLastPage = function(w) w:removeLastPage() end,
            removePage = function(w)
                local page = XLayout:create(100, 60)
                w:pushBackPage(page)
                w:removePage(page)
            end,
            removePageByIndex = function(w) w:removePageByIndex(1) end,
            requestRefreshView = function(w) w:requestRefreshView() end,
            scrollToPage = function(w) w:scrollToPage(0) end,
            setInnerContainerSize = function(w) w:setInnerContainerSize(size(300, 60)) end,
            setScorllDirection = function(w) w:setScorllDirection(2) end,
        },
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
        calls = {
            getDescription = function(w) w:getDescription() end,
            getHorizontalAlignment = function(w) w:getHorizontalAlignment() end,
            getInnerContainerSize = function(w) w:getInnerContainerSize() end,
            getMaxLine = function(w) w:getMaxLine() end,
            getVerticalAlignment = function(w) w:getVerticalAlignment() end,
            getVerticalSpace = function(w) w:getVerticalSpace() end,
            getinnerContainer = function(w) w:getinnerContainer() end,
            insertElement = function(w, ctx) w:insertElement(XRichElementText:create("in", ctx.font, 16), 0) end,
            isClippingContent = function(w) w:isClippingContent() end,
            isIgnoreSize = function(w) w:isIgnoreSize() end,
            pushBackElement = function(w, ctx) w:pushBackElement(XRichElementText:create("more", ctx.font, 16)) end,
            pushBackImage = function(w, ctx) w:pushBackImage(ctx.img2, false) end,
            refreshView = function(w) w:refreshView() end,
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
            requestRefreshView = function(w) w:requestRefreshView() end,
            setHorizontalAlignment = function(w) w:setHorizontalAlignment((w:getHorizontalAlignment() + 1) % 3) end,
            setIgnoreSize = function(w) w:setIgnoreSize(not w:isIgnoreSize()) end,
            setMaxLine = function(w) w:setMaxLine(3) end,
            setVerticalAlignment = function(w) w:setVerticalAlignment((w:getVerticalAlignment() + 1) % 3) end,
            setVerticalSpace = function(w) w:setVerticalSpace(2) end,
        },
    },
    {
        class = "XEditBox",
        make = function(ctx)
            local w = XEditBox:create(size(120, 40), ctx.img, rect(0, 0, 0, 0), false)
            w:setPlaceHolder("name")
            return w
        end,
        skip = { create = factory },
        calls = {
            addEditBoxEventListener = function(w)
                w:addEditBoxEventListener(function(s, t) s:setText(s:getText()) end)
            end,
            getAdjustHeight = function(w) w:getAdjustHeight() end,
            getDescription = function(w) w:getDescription() end,
            getHorizontalAlignment = function(w) w:getHorizontalAlignment() end,
            getInputFlag = function(w) w:getInputFlag() end,
            getInputMode = function(w) w:getInputMode() end,
            getMaxLength = function(w) w:getMaxLength() end,
            getPlaceHolder = function(w) w:getPlaceHolder() end,
            getReturnType = function(w) w:getReturnType() end,
            getText = function(w) w:getText() end,
            getVerticalAlignment = function(w) w:getVerticalAlignment() end,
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
        },
    },
}
