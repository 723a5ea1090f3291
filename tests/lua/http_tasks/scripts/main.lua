-- Downloads to a file and to memory, a failed download, a request and an
-- upload, each reported to its Lua handler on the main thread.
local d = cc.Director:getInstance()
d:setOpenGLView(cc.GLView:createWithRect("t", {x = 0, y = 0, width = 64, height = 64}))
local base = "http://127.0.0.1:" .. os.getenv("HTTP_PORT")
local dir = cc.FileUtils:getInstance():getWritablePath() .. "files/dl/"
local pending = 6
local function done()
    pending = pending - 1
    if pending == 0 then AdapterToLua:endGame(false) end
end

local dl = HttpDownloader:create()
dl:retain()  -- the manager drops tasks that nothing else holds
dl:setCallback(function(url, path, body, size)
    print("download", url:sub(#base + 1), path == "" and "memory" or "file", #body, size)
    if path ~= "" and size >= 0 then
        print("on disk", cc.FileUtils:getInstance():getStringFromFile(path))
    end
    done()
end)
print("add file", dl:addRequest(base .. "/files/data.txt", dir .. "data.txt", 10))
print("add again", dl:addRequest(base .. "/files/data.txt", dir .. "data.txt", 10))
print("add memory", dl:addRequest(base .. "/nul", "", 10))
print("add missing", dl:addRequest(base .. "/status/404", "", 10))
print("add ftp", dl:addRequest("ftp://127.0.0.1/x", "", 10))

local rq = HttpRequester:create()
rq:retain()
rq:setCallback(function(url, params, response, size, id)
    print("request", id, url:sub(#base + 1), params, response, size)
    done()
end)
print("request id", rq:addRequest(base .. "/echo?", "a=1&b=x y", 10))

local up = HttpUploader:create()
up:retain()
up:setCallback(function(url, path, response, size)
    print("upload", url:sub(#base + 1), response, size)
    done()
end)
print("add upload", up:addRequest(base .. "/put/sent.txt", cc.FileUtils:getInstance():fullPathForFilename("data.txt"), 10))

-- A handler that lets go of its own task and starts another task from inside.
local first = HttpDownloader:create()
first:retain()
first:setCallback(function(url, path, body, size)
    first:release()
    first = nil
    local second = HttpDownloader:create()
    second:retain()
    second:setCallback(function(u, p, b, s)
        print("started from a handler", u:sub(#base + 1), s)
        second:release()
        done()
    end)
    print("add from a handler", second:addRequest(base .. "/files/data.txt?second", "", 10))
end)
first:addRequest(base .. "/files/data.txt?first", "", 10)
