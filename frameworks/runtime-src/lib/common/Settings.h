#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Keys and endpoints that deployments change without a rebuild. They live in
// "settings.json" beside the executable, read once; a missing file or key
// means the built-in default. Values are never logged: some are keys.
class Settings {
public:
    static const Settings& get();

    // A larger file is ignored, with a log line: every setting keeps its default.
    static constexpr size_t kMaxFileSize = 1024 * 1024;

    std::string getString(const char* key, const std::string& def) const;
    int64_t getInt(const char* key, int64_t def) const;
    // An integer that must be above 0 (a size or a limit); any other value
    // gives the default, with a log line.
    int64_t getPositiveInt(const char* key, int64_t def) const;
    bool getBool(const char* key, bool def) const;

    // Replaces the loaded settings with the contents of `path` (tests only).
    static void loadForTesting(const std::string& path);

private:
    Settings() = default;
    void load(const std::string& path);

    struct Impl;
    Impl* _impl = nullptr;
};
