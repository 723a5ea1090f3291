return "hello from the package"
