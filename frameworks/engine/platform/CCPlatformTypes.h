#pragma once
// The system's integer types that the engine's interfaces are written in:
// ssize_t, the signed byte count of the file, data and texture calls (-1 or
// a size). Headers that only need the type include this one, the game's
// resource code too, whose calls pass the engine's byte counts on; the calls
// themselves live in the other platform files.
#include <sys/types.h>
