print("DECOY x.lua") return "single"
