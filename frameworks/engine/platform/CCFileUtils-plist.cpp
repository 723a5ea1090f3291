// XML property lists (sprite sheets, particle descriptions) read into Values.
#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/ccLog.h"
#include "platform/CCFileUtils.h"

namespace cocos2d {

namespace {

// Containers inside containers. Real property lists nest a handful of levels;
// the cap keeps hostile files from exhausting the stack of a loader thread.
constexpr int kMaxNesting = 64;

const char* textOf(const tinyxml2::XMLElement* e) {
    const char* t = e->GetText();
    return t ? t : "";
}

// Integers keep their value: one beyond int's range becomes UNSIGNED or DOUBLE.
Value integerValue(const char* text) {
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(text, &end, 10);
    if (errno == 0 && v >= INT_MIN && v <= INT_MAX) return Value(static_cast<int>(v));
    if (errno == 0 && v > 0 && v <= static_cast<long long>(UINT_MAX)) return Value(static_cast<unsigned int>(v));
    return Value(strtod(text, nullptr));
}

class PlistReader {
public:
    explicit PlistReader(const std::string& filename) : _filename(filename) {}

    // False when the element is of no known kind (it is then left out) or
    // nesting went too deep (then `tooDeep()` tells, and the whole read fails).
    bool read(const tinyxml2::XMLElement* e, Value& out, int depth) {
        const char* name = e->Name();
        if (strcmp(name, "dict") == 0) return readDict(e, out, depth + 1);
        if (strcmp(name, "array") == 0) return readArray(e, out, depth + 1);
        if (strcmp(name, "string") == 0 || strcmp(name, "date") == 0 || strcmp(name, "data") == 0) {
            out = Value(textOf(e));
        } else if (strcmp(name, "integer") == 0) {
            out = integerValue(textOf(e));
        } else if (strcmp(name, "real") == 0) {
            out = Value(strtod(textOf(e), nullptr));
        } else if (strcmp(name, "true") == 0) {
            out = Value(true);
        } else if (strcmp(name, "false") == 0) {
            out = Value(false);
        } else {
            return false;
        }
        return true;
    }

    bool tooDeep() const { return _tooDeep; }

private:
    bool enter(int depth) {
        if (depth > kMaxNesting) {
            if (!_tooDeep) log("cocos2d: FileUtils: %s nests deeper than %d levels", _filename.c_str(), kMaxNesting);
            _tooDeep = true;
        }
        return !_tooDeep;
    }

    bool readDict(const tinyxml2::XMLElement* e, Value& out, int depth) {
        if (!enter(depth)) return false;
        ValueMap map;
        // Each <key> names the element after it; a key with no value is dropped.
        const char* key = nullptr;
        for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            if (strcmp(c->Name(), "key") == 0) {
                key = textOf(c);
                continue;
            }
            if (!key) continue;
            Value v;
            if (read(c, v, depth)) map[key] = std::move(v);
            if (_tooDeep) return false;
            key = nullptr;
        }
        out = Value(std::move(map));
        return true;
    }

    bool readArray(const tinyxml2::XMLElement* e, Value& out, int depth) {
        if (!enter(depth)) return false;
        ValueVector vec;
        for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            Value v;
            if (read(c, v, depth)) vec.push_back(std::move(v));
            if (_tooDeep) return false;
        }
        out = Value(std::move(vec));
        return true;
    }

    const std::string& _filename;
    bool _tooDeep = false;
};

// The property list's top value when it is of the wanted kind ("dict" or
// "array"); NONE, after one log line, otherwise.
Value readPropertyList(const FileUtils& files, const std::string& filename, const char* kind) {
    bool found = false;
    std::string path = files.fullPathForFilename(filename, &found);
    if (!found) {
        log("cocos2d: FileUtils: property list %s not found", filename.c_str());
        return Value();
    }
    ssize_t size = 0;
    unsigned char* bytes = files.getFileData(path, "rb", &size);
    if (!bytes) return Value();  // the file layer has said why

    tinyxml2::XMLDocument doc;
    tinyxml2::XMLError err = doc.Parse(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    free(bytes);
    if (err != tinyxml2::XML_SUCCESS) {
        log("cocos2d: FileUtils: %s is no readable XML: %s", filename.c_str(), doc.ErrorStr());
        return Value();
    }
    const tinyxml2::XMLElement* top = doc.RootElement();
    if (top && strcmp(top->Name(), "plist") == 0) top = top->FirstChildElement();
    if (!top || strcmp(top->Name(), kind) != 0) {
        log("cocos2d: FileUtils: %s holds no property list %s", filename.c_str(), kind);
        return Value();
    }
    PlistReader reader(filename);
    Value result;
    if (!reader.read(top, result, 0)) return Value();
    return result;
}

}  // namespace

ValueMap FileUtils::getValueMapFromFile(const std::string& filename) const {
    Value v = readPropertyList(*this, filename, "dict");
    return v.getType() == Value::Type::MAP ? std::move(v.asValueMap()) : ValueMap();
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename) const {
    Value v = readPropertyList(*this, filename, "array");
    return v.getType() == Value::Type::VECTOR ? std::move(v.asValueVector()) : ValueVector();
}

}  // namespace cocos2d
