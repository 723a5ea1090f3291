-- A character that walks the points of GameMap:findPath one cell at a time.
-- The path's points are its corners; between two of them the walk is a
-- straight line of single steps, each to one of the eight neighbours.
local M = {}
M.__index = M

local CELL = 32          -- world pixels per logic cell
local STEP_SECONDS = 0.12

function M.cellCentre(x, y)
    return (x + 0.5) * CELL, (y + 0.5) * CELL
end

function M.cellAt(worldX, worldY)
    return math.floor(worldX / CELL), math.floor(worldY / CELL)
end

-- sprite: an AnimateSprite playing the walk; onArrive(x, y) is told the cell
-- each walk ends on.
function M.new(map, sprite, x, y, onArrive)
    local self = setmetatable({ map = map, sprite = sprite, x = x, y = y, steps = {},
                                clock = 0, onArrive = onArrive }, M)
    self:place(x, y)
    return self
end

function M:place(x, y)
    self.x, self.y = x, y
    local wx, wy = M.cellCentre(x, y)
    self.sprite:setPosition(wx, wy + 16)  -- the feet on the cell's centre
end

function M:worldPosition()
    return M.cellCentre(self.x, self.y)
end

-- Cells from (x, y) towards (tx, ty), one neighbour at a time.
local function appendLine(steps, x, y, tx, ty)
    while x ~= tx or y ~= ty do
        x = x + (tx > x and 1 or (tx < x and -1 or 0))
        y = y + (ty > y and 1 or (ty < y and -1 or 0))
        steps[#steps + 1] = { x, y }
    end
end

-- Walks to the cell; false when the map has no path there.
function M:walkTo(tx, ty)
    local n = self.map:findPath({ x = self.x, y = self.y }, { x = tx, y = ty }, 0)
    if n == 0 then return false end
    local steps, x, y = {}, self.x, self.y
    for i = 0, n - 1 do
        local p = self.map:getFindPathPoint(i)
        appendLine(steps, x, y, p.x, p.y)
        x, y = p.x, p.y
    end
    self.steps, self.target = steps, { x = tx, y = ty }
    self.clock = 0
    return true
end

-- Walks to the cell, or, when it is blocked, as far as a straight line
-- towards it goes.
function M:clickCell(tx, ty)
    if self.map:getZoneInfo(tx, ty) ~= ZONE_TYPE_BLOCK then
        return self:walkTo(tx, ty), tx, ty
    end
    local e = self.map:getLineEndPoint(self.x, self.y, tx, ty)
    local ex, ey = math.floor(e.x), math.floor(e.y)
    return self:walkTo(ex, ey), ex, ey
end

function M:isWalking()
    return #self.steps > 0
end

function M:update(dt)
    if #self.steps == 0 then return end
    self.clock = self.clock + dt
    while self.clock >= STEP_SECONDS and #self.steps > 0 do
        self.clock = self.clock - STEP_SECONDS
        local s = table.remove(self.steps, 1)
        local dx = s[1] - self.x
        if dx ~= 0 then self.sprite:setIsFlipX(dx < 0) end
        self:place(s[1], s[2])
        if #self.steps == 0 and self.onArrive then self.onArrive(self.x, self.y) end
    end
end

return M
