print("reading x.lua.lua") return "double"
