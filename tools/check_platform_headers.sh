#!/usr/bin/env bash
# Each layer reaches the operating system through its own platform folder
# only: frameworks/os and lib/platform for the game's code, engine/platform
# for the engine. This fails, naming each line, when a file under frameworks/
# outside those folders includes one of the system headers below.
set -euo pipefail
cd "$(dirname "$0")/.."

headers='sys/[^>"]*|unistd\.h|fcntl\.h|netinet/[^>"]*|arpa/[^>"]*|netdb\.h|poll\.h|pthread\.h'
headers+='|signal\.h|dirent\.h|dlfcn\.h|termios\.h|ucontext\.h|execinfo\.h'
sources=(--include='*.h' --include='*.hpp' --include='*.c' --include='*.cc' --include='*.cpp' --include='*.inl')
found=$(grep -rnE "${sources[@]}" "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($headers)[>\"]" frameworks |
    grep -vE '^frameworks/(os|engine/platform|runtime-src/lib/platform)/' || true)
if [ -n "$found" ]; then
    echo "system headers included outside the platform folders:" >&2
    echo "$found" >&2
    exit 1
fi
echo "platform headers: none outside the platform folders"
