-- The GL layer's record of the frames (DORV_GL_RECORD names its file).
local M = {}

-- The record's whole lines: the frame being drawn may have left a part of
-- one, which must not reach the JSON decoder.
function M.lines()
    local f = assert(io.open(os.getenv("DORV_GL_RECORD"), "rb"))
    local text = f:read("*a")
    f:close()
    return text:gmatch("([^\n]*)\n")
end

return M
