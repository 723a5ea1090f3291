-- The composites of the engine's ui module and the game's ui extensions.
return {}
