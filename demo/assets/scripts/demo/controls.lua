-- The mouse's way in: a layout over the whole view whose touch ends are
-- clicks on the map, and two buttons above it that change the camera scale.
local Panel = require("scripts/demo/panel")

local M = {}

local SCALES = { 0.5, 0.75, 1, 1.25, 1.5 }

local function button(title, x, y, onClick)
    local b = XButton:create("ui_button.png", "ui_button_down.png", "ui_button_off.png")
    b:setTitleText(title)
    b:setTitleFontSize(18)
    b:setPosition(x, y)
    b:addClickEventListener(onClick)
    return b
end

-- onClick(x, y): a click on the map at a screen point; onScale(scale).
function M.create(scene, width, height, map, onClick)
    local catcher = XLayout:create(width, height)
    catcher:setTouchEnabled(true)
    catcher:addTouchEventListener(function(_, event, touch)
        if event == 2 then
            local p = touch:getLocation()
            onClick(p.x, p.y)
        end
    end)
    scene:addChildToRenderGroup(catcher, GRQ_UI)

    local level = 3
    local function step(by)
        level = math.max(1, math.min(#SCALES, level + by))
        map:setCameraScale(SCALES[level])
    end
    local buttons = {
        plus = button("zoom +", width - 80, 40, function() step(1) end),
        minus = button("zoom -", width - 210, 40, function() step(-1) end),
    }
    for _, b in pairs(buttons) do scene:addChildToRenderGroup(b, GRQ_UI_UP) end

    -- A check box that holds the camera where it is, and a slider whose
    -- value the loading bar beside it shows.
    local controls = { catcher = catcher, buttons = buttons, follow = true }
    local hold = XCheckBox:create("ui_check_bg.png", "ui_check_cross.png")
    hold:setPosition(30, 40)
    hold:addTouchEventListener(function(_, event)
        if event == 2 then controls.follow = not hold:isSelected() end
    end)
    local bar = XLoadingBar:create("ui_progress.png", true)
    bar:setPosition(180, 70)
    local slider = XSlider:create("ui_bar.png", "ui_progress.png", "ui_ball.png", true)
    slider:setPosition(180, 40)
    slider:addSliderEventListener(function(_, percent) bar:setPercent(percent) end)
    slider:setPercent(40)
    for _, w in ipairs({ hold, bar, slider }) do scene:addChildToRenderGroup(w, GRQ_UI_UP) end
    controls.hold, controls.slider, controls.bar = hold, slider, bar

    -- The widget panel, and a button that closes and reopens it.
    controls.panel = Panel.create(scene, GRQ_UI_UP)
    buttons.panel = button("panel", width - 340, 40, function() controls.panel.toggle() end)
    scene:addChildToRenderGroup(buttons.panel, GRQ_UI_UP)
    return controls
end

return M
