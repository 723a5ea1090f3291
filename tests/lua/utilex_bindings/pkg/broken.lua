return = nope
