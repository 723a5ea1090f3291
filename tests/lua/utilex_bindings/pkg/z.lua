print("z loaded")
return 7
