print("FROM FILE") return "from file"
