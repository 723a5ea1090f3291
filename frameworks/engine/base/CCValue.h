#pragma once
// A tagged value of the kinds a property list holds: numbers, booleans,
// strings, and nested vectors and maps of further values. Sheets, particle
// descriptions and settings read from property lists travel as these.
//
// Scalars and strings live inside the value (no allocation for a number, and
// none for a short string); the three container kinds own one heap block, so
// a Value stays 40 bytes whatever it holds.
#include <string>
#include <unordered_map>
#include <vector>

namespace cocos2d {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

class Value {
public:
    enum class Type { NONE = 0, BYTE, INTEGER, UNSIGNED, FLOAT, DOUBLE, BOOLEAN, STRING, VECTOR, MAP, INT_KEY_MAP };

    static const Value Null;

    Value() noexcept : _type(Type::NONE) { _field.intVal = 0; }
    explicit Value(unsigned char v) noexcept : _type(Type::BYTE) { _field.byteVal = v; }
    explicit Value(int v) noexcept : _type(Type::INTEGER) { _field.intVal = v; }
    explicit Value(unsigned int v) noexcept : _type(Type::UNSIGNED) { _field.unsignedVal = v; }
    explicit Value(float v) noexcept : _type(Type::FLOAT) { _field.floatVal = v; }
    explicit Value(double v) noexcept : _type(Type::DOUBLE) { _field.doubleVal = v; }
    explicit Value(bool v) noexcept : _type(Type::BOOLEAN) { _field.boolVal = v; }
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(std::string&& v) noexcept;
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const ValueMapIntKey& v);
    explicit Value(ValueMapIntKey&& v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value() { reset(); }

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    Value& operator=(unsigned char v);
    Value& operator=(int v);
    Value& operator=(unsigned int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(std::string&& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueMapIntKey& v);
    Value& operator=(ValueMapIntKey&& v);

    // Same type and equal contents; a FLOAT never equals a DOUBLE.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // Lenient conversions: every kind converts to every scalar. Strings are
    // read as C's strtol and strtod read them (leading blanks and trailing
    // junk ignored, 0 when nothing is a number); numbers out of the target's
    // range are clamped, NaN gives 0. Containers and NONE give 0, false, "".
    unsigned char asByte() const;
    int asInt() const;
    unsigned int asUnsignedInt() const;
    float asFloat() const;
    double asDouble() const;
    // Strings: everything but "", "0" and "false" is true.
    bool asBool() const;
    // Numbers in their shortest form that reads back to the same value;
    // booleans as "true" and "false".
    std::string asString() const;

    // The held container; for any other kind an empty one. The const forms
    // give a shared empty container; the others a per-thread scratch that is
    // emptied on every such call, so a write to it never reaches this value.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    bool isNull() const { return _type == Type::NONE; }
    Type getType() const { return _type; }

    // Readable nesting of the contents, for logs and debugging.
    std::string getDescription() const;

    void clear() { reset(); }

private:
    void reset() noexcept;
    void copyScalar(const Value& other) noexcept;
    void copyFrom(const Value& other);
    void moveFrom(Value& other) noexcept;

    union Field {
        Field() {}
        ~Field() {}
        unsigned char byteVal;
        int intVal;
        unsigned int unsignedVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    } _field;
    Type _type;
};

}  // namespace cocos2d
