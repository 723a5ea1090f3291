-- 64-bit bit operations on Lua numbers, as one table of cases.
local A = AdapterToLua
local cases = {
    {"_and", {2.9, 3}, 2},
    {"_and", {-1, 0xFF}, 255},
    {"_or", {1, 2}, 3},
    {"_xor", {5, 3}, 6},
    {"_not", {0}, -1},
    {"_not", {-1}, 0},
    {"_lshift", {1, 0}, 1},
    {"_lshift", {1, 40}, 1099511627776},
    {"_lshift", {1, 63}, -9223372036854775808},
    {"_lshift", {1, 64}, 0},
    {"_lshift", {1, 70}, 0},
    {"_lshift", {3, 256}, 3},
    {"_lshift", {3, 257}, 6},
    {"_rshift", {-8, 1}, -4},
    {"_rshift", {8, 1}, 4},
    {"_rshift", {-1, 70}, -1},
    {"_rshift", {-1, 100}, -1},
    {"_rshift", {12345, 64}, 0},
    {"_rshift", {-5, 256}, -5},
    {"_merge64", {1, 1}, 4294967297},
    {"_merge64", {-1, 0}, 4294967295},
    {"_merge64", {0, 2147483648}, -9223372036854775808},
    {"_merge64", {0, -1}, -4294967296},
}
local failed = 0
for i, c in ipairs(cases) do
    local got = A[c[1]](A, unpack(c[2]))
    if got ~= c[3] then
        failed = failed + 1
        print(string.format("case %d %s(%s) gave %.17g, expected %.17g", i, c[1],
            table.concat(c[2], ", "), got or -0.5, c[3]))
    end
end
print("bit cases failed " .. failed .. " of " .. #cases)
local ok, err = pcall(A.getInstance)
print("dot call: " .. tostring(err))
AdapterToLua:endGame()
