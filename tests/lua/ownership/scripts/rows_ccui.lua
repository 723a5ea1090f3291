-- The composites of the engine's ui module and the game's ui extensions:
-- every bound class that keeps children of its own (renderers, thumb and
-- background, the rich text's container, backgrounds of the extensions).
-- A row's calls cover its own class table; an extension's row also calls
-- what it inherits from its engine class, whose children it keeps too.
local white = { r = 255, g = 255, b = 255 }

local function merged(...)
    local out = {}
    for _, t in ipairs({ ... }) do
        for k, v in pairs(t) do out[k] = v end
    end
    return out
end

-- A touch at the widget's own centre, for the bound touch entries.
local function touchAt(ctx, dx)
    local t = cc.Touch:new()
    t:setTouchInfo(0, ctx.x + (dx or 0), ctx.y)
    return t
end

local factory = { create = "a factory: the row's make calls it" }

local buttonCalls = {
    loadTextures = function(w, ctx) w:loadTextures(ctx.img, ctx.img2, ctx.img) w:loadTextures(ctx.img2, "", "", 0) end,
    loadTextureNormal = function(w, ctx) w:loadTextureNormal(ctx.img) w:loadTextureNormal(ctx.img2, 0) end,
    loadTexturePressed = function(w, ctx) w:loadTexturePressed(ctx.img2) end,
    loadTextureDisabled = function(w, ctx) w:loadTextureDisabled(ctx.img, 0) end,
    setTitleText = function(w) w:setTitleText("title") end,
    getTitleText = function(w) return w:getTitleText() end,
    setTitleFontName = function(w) w:setTitleFontName("DejaVu Sans") end,
    setTitleFontSize = function(w) w:setTitleFontSize(18) end,
    setTitleColor = function(w) w:setTitleColor({ r = 255, g = 0, b = 0 }) end,
    getLabel = function(w)
        local l = w:getLabel()
        if l then l:setString("label") end
    end,
}

local loadingBarCalls = {
    loadTexture = function(w, ctx) w:loadTexture(ctx.img) w:loadTexture(ctx.img2, 0) end,
    setPercent = function(w) w:setPercent(40) end,
    getPercent = function(w) return w:getPercent() end,
}

local textFieldCalls = {
    setPlaceHolder = function(w) w:setPlaceHolder("name") end,
    getPlaceHolder = function(w) return w:getPlaceHolder() end,
    setFontName = function(w, ctx) w:setFontName(ctx.font) end,
    getFontName = function(w) return w:getFontName() end,
    setFontSize = function(w) w:setFontSize(16) end,
    getFontSize = function(w) return w:getFontSize() end,
    setString = function(w) w:setString("typed") end,
    getString = function(w) return w:getString() end,
}

local function textElement(ctx, tag, text)
    return ccui.RichElementText:create(tag, white, 255, text, ctx.font, 16)
end

local richTextCalls = {
    insertElement = function(w, ctx) w:insertElement(textElement(ctx, 2, "first\nline"), 0) end,
    pushBackElement = function(w, ctx)
        w:pushBackElement(textElement(ctx, 3, "a longer run that breaks"))
        w:pushBackElement(ccui.RichElementImage:create(4, white, 255, ctx.img))
    end,
    removeElement = function(w, ctx)
        local e = textElement(ctx, 5, "gone")
        w:pushBackElement(e)
        w:removeElement(e)
        w:removeElement(0)
    end,
    ignoreContentAdaptWithSize = function(w)
        w:ignoreContentAdaptWithSize(true)
        w:formatText()
        w:ignoreContentAdaptWithSize(false)
    end,
    setAnchorPoint = function(w) w:setAnchorPoint({ x = 0.5, y = 0.5 }) end,
    setVerticalSpace = function(w) w:setVerticalSpace(2) end,
    formatText = function(w) w:formatText() end,
    setLimitMaxLine = function(w) w:setLimitMaxLine(3) end,
    enableOutline = function(w) w:enableOutline({ r = 0, g = 0, b = 0, a = 255 }, 1) end,
}

local function richText(class, ctx)
    local r = class:create()
    r:ignoreContentAdaptWithSize(false)
    r:setContentSize({ width = 120, height = 60 })
    r:pushBackElement(textElement(ctx, 1, "ab\240\159\152\128cd text"))
    return r
end

local joystickCalls = {
    moveJoystick = function(w, ctx) w:moveJoystick({ x = ctx.x, y = ctx.y }, true) w:moveJoystick({ x = 1, y = 2 }, false) end,
    setEventInterval = function(w) w:setEventInterval(0) end,
    loadBgTextures = function(w, ctx) w:loadBgTextures(ctx.img) w:loadBgTextures(ctx.img2, 0) end,
    loadJoystickTextures = function(w, ctx) w:loadJoystickTextures(ctx.img2) w:loadJoystickTextures(ctx.img, 0) end,
    loadTextures = function(w, ctx) w:loadTextures(ctx.img, ctx.img2) w:loadTextures(ctx.img, ctx.img2, 0) end,
    setRadius = function(w) w:setRadius(20) end,
    hitTest = function(w, ctx) return w:hitTest({ x = ctx.x, y = ctx.y }) end,
    startExecuteUpdate = function(w) w:startExecuteUpdate() end,
    onExecuteEventUpdate = function(w) w:onExecuteEventUpdate(0.1) end,
    stopExecuteUpdate = function(w) w:startExecuteUpdate() w:stopExecuteUpdate() end,
    onTouchBegan = function(w, ctx) w:onTouchBegan(touchAt(ctx), nil) end,
    onTouchMoved = function(w, ctx) w:onTouchMoved(touchAt(ctx, 30), nil) end,
    onTouchEnded = function(w, ctx) w:onTouchBegan(touchAt(ctx), nil) w:onTouchEnded(touchAt(ctx), nil) end,
    onTouchCancelled = function(w, ctx) w:onTouchBegan(touchAt(ctx), nil) w:onTouchCancelled(touchAt(ctx), nil) end,
    addEventListener = function(w) w:addEventListener(function(sender, kind, dx, dy) end) end,
}

local extensionBackground = {
    loadBgTexture = function(w, ctx) w:loadBgTexture(ctx.img2) w:loadBgTexture(ctx.img, 0) end,
}

return {
    {
        class = "ccui.Button",
        make = function(ctx)
            local b = ccui.Button:create(ctx.img, ctx.img2, ctx.img)
            b:setTitleText("ok")
            return b
        end,
        calls = buttonCalls,
        skip = factory,
    },
    {
        class = "ccui.ImageView",
        make = function(ctx) return ccui.ImageView:create(ctx.img) end,
        calls = { loadTexture = function(w, ctx) w:loadTexture(ctx.img2) w:loadTexture(ctx.img, 0) end },
        skip = factory,
    },
    {
        class = "ccui.LoadingBar",
        make = function(ctx) return ccui.LoadingBar:create(ctx.img, 50) end,
        calls = loadingBarCalls,
        skip = factory,
    },
    {
        class = "ccui.TextField",
        make = function(ctx) return ccui.TextField:create("name", ctx.font, 16) end,
        calls = textFieldCalls,
        skip = factory,
    },
    {
        class = "ccui.RichText",
        make = function(ctx) return richText(ccui.RichText, ctx) end,
        calls = richTextCalls,
        skip = factory,
    },
    {
        class = "ccui.Joystick",
        make = function(ctx)
            local j = ccui.Joystick:create(ctx.img, ctx.img2)
            -- Heard through the real dispatch too: the driver taps and swipes.
            j:addEventListener(function(sender, kind, dx, dy) end)
            return j
        end,
        calls = joystickCalls,
        skip = factory,
    },
    {
        class = "ccui.LoadingBarEx",
        make = function(ctx)
            local b = ccui.LoadingBarEx:create()
            b:loadTexture(ctx.img)
            b:loadBgTexture(ctx.img2)
            return b
        end,
        calls = merged(loadingBarCalls, extensionBackground),
        skip = factory,
    },
    {
        class = "ccui.RichTextEx",
        make = function(ctx) return richText(ccui.RichTextEx, ctx) end,
        calls = merged(richTextCalls, {
            removeAllElements = function(w, ctx)
                w:removeAllElements()
                w:formatText()
                w:pushBackElement(textElement(ctx, 6, "again"))
            end,
        }),
        skip = factory,
    },
    {
        class = "ccui.TextFieldEx",
        make = function(ctx)
            local f = ccui.TextFieldEx:create("name", ctx.font, 16)
            f:loadBgTexture(ctx.img)
            return f
        end,
        calls = merged(textFieldCalls, extensionBackground, {
            setColor = function(w) w:setColor({ r = 255, g = 0, b = 0 }) end,
        }),
        skip = factory,
    },
    {
        class = "ccui.ToggleButton",
        make = function(ctx) return ccui.ToggleButton:create(ctx.img, ctx.img2) end,
        calls = merged(buttonCalls, {
            setChecked = function(w) w:setChecked(true) w:setChecked(false) end,
        }),
        skip = factory,
    },
}
