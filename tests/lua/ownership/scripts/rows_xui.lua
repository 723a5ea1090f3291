-- The composites of xui.
return {}
