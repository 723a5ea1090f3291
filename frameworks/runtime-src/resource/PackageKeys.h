#pragma once
// The sign that marks an enciphered package and the key it is enciphered
// with. Both are settings ("package_sign", "package_key" in settings.json, 16
// characters each) so that a deployment can change them without a rebuild;
// they must match what tools/mkpackage.py was given. Neither is ever logged.
#include <cstddef>

namespace resource {

constexpr size_t kPackageSignSize = 16;
constexpr size_t kPackageKeySize = 16;

// kPackageSignSize bytes, read once; the built-in value when the setting is
// missing or not exactly 16 bytes long.
const char* packageSign();
// kPackageKeySize bytes, likewise.
const char* packageKey();

// Reads both again from the settings (after Settings::loadForTesting); not
// safe while other threads read them.
void reloadPackageKeysForTesting();

}  // namespace resource
