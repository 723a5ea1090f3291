print("reading mod.name.lua") return "dotted"
