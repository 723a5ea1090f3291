print("DECOY mod/name.lua") return "decoy"
