/*
 * Implements a value that holds one of several types, with _type telling which member of _field is
 * live. Scalars and the string sit in _field itself, while containers are heap objects the value
 * owns through a pointer. Assignments build a temporary and then go through reset() and
 * moveFrom(), which keep tag and storage in step. The readers convert between types, clamp
 * integers that do not fit, and give zero, false or something empty where no conversion exists.
 * getDescription() walks nested containers and prints them as indented text.
 */
#include "base/CCValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace cocos2d {

const Value Value::Null;

namespace {

// Const readers return references to these when the type does not match, so the reference stays
// valid after the call.
const ValueVector kEmptyVector;
const ValueMap kEmptyMap;
const ValueMapIntKey kEmptyIntKeyMap;

template <typename T>
T& scratch() {
    thread_local T empty;
    empty.clear();
    return empty;
}

template <typename Int>
Int clampToInt(double d) {
    // Casting NaN or an out-of-range double to an integer is undefined, so both are handled before
    // the cast. For int, 3e9 gives 2147483647 and -2.7 is cut to -2; for unsigned, -5 gives 0.
    if (std::isnan(d)) return 0;
    if (d <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (d >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(d);
}

int stringToInt(const std::string& s) {
    // Reads leading digits only: "12abc" is 12 and "abc" is 0. Where long has 64 bits the clamp
    // does the limiting, so "3000000000" becomes 2147483647; where it has 32, strtol already stops
    // at the limit.
    long v = strtol(s.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

unsigned int stringToUnsigned(const std::string& s) {
    // Signed reading, so "-1" is 0 like the integer -1, not strtoul's negation.
    long long v = strtoll(s.c_str(), nullptr, 10);
    // long long covers the whole unsigned range, so "4294967295" comes through unchanged and
    // larger numbers stop there.
    return static_cast<unsigned int>(std::clamp<long long>(v, 0, std::numeric_limits<unsigned int>::max()));
}

template <typename T>
std::string shortest(T v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

void indent(std::string& out, int depth) { out.append(static_cast<size_t>(depth) * 4, ' '); }

// Declared ahead because describeMap and describe call each other.
void describe(const Value& v, int depth, std::string& out);

// The opening brace goes where the caller stopped, after a key or an indent, and only later lines
// are indented here. At depth 0 a map of a to 1 prints "{", then "a: 1" four spaces in, then "}"
// at the margin. `keyText` lets string and int keys share this code.
template <typename Map, typename KeyText>
void describeMap(const Map& m, int depth, std::string& out, KeyText keyText) {
    out += "{\n";
    for (const auto& kv : m) {
        indent(out, depth + 1);
        out += keyText(kv.first);
        out += ": ";
        describe(kv.second, depth + 1, out);
    }
    indent(out, depth);
    out += "}\n";
}

// Starts at the current position and ends with a newline in each branch, so callers indent before
// it and add no line break after it.
void describe(const Value& v, int depth, std::string& out) {
    switch (v.getType()) {
    case Value::Type::VECTOR:
        out += "[\n";
        for (const Value& e : v.asValueVector()) {
            indent(out, depth + 1);
            describe(e, depth + 1, out);
        }
        indent(out, depth);
        out += "]\n";
        break;
    case Value::Type::MAP:
        describeMap(v.asValueMap(), depth, out, [](const std::string& k) { return k; });
        break;
    case Value::Type::INT_KEY_MAP:
        describeMap(v.asIntKeyMap(), depth, out, [](int k) { return std::to_string(k); });
        break;
    case Value::Type::NONE:
        out += "null\n";
        break;
    default:
        // Strings are printed without quotes, so the text "1" and the integer 1 look the same.
        out += v.asString();
        out += '\n';
        break;
    }
}

}  // namespace

// A null pointer becomes an empty string. Placement new is needed because no string lives in
// _field yet, and assigning to strVal would use an unconstructed object.
Value::Value(const char* v) : _type(Type::STRING) { new (&_field.strVal) std::string(v ? v : ""); }
Value::Value(const std::string& v) : _type(Type::STRING) { new (&_field.strVal) std::string(v); }
Value::Value(std::string&& v) noexcept : _type(Type::STRING) { new (&_field.strVal) std::string(std::move(v)); }
Value::Value(const ValueVector& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(v); }
// The container object is new, but it takes over the argument's elements instead of copying them.
Value::Value(ValueVector&& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(std::move(v)); }
Value::Value(const ValueMap& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(v); }
Value::Value(ValueMap&& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(std::move(v)); }
Value::Value(const ValueMapIntKey& v) : _type(Type::INT_KEY_MAP) { _field.intKeyMapVal = new ValueMapIntKey(v); }
Value::Value(ValueMapIntKey&& v) : _type(Type::INT_KEY_MAP) {
    _field.intKeyMapVal = new ValueMapIntKey(std::move(v));
}

// Starts as NONE because copyFrom and moveFrom overwrite _field without freeing what it held.
Value::Value(const Value& other) : _type(Type::NONE) { copyFrom(other); }
Value::Value(Value&& other) noexcept : _type(Type::NONE) { moveFrom(other); }

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // Copy first: `other` may live inside this value's own container.
        Value copy(other);
        // Runs only after the copy has succeeded, so an allocation failure leaves the old value
        // untouched.
        reset();
        moveFrom(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // Take `other` out before freeing, since it may be held by this value.
        Value taken;
        taken.moveFrom(other);
        // May destroy `other` itself when it sits in this value's container; it is NONE by then,
        // and it is not touched afterwards.
        reset();
        moveFrom(taken);
    }
    return *this;
}

// These all build a full Value before the old content is freed, so an argument that lives inside
// this value, as in v = v.asValueVector(), is copied or moved out in time.
Value& Value::operator=(unsigned char v) { return *this = Value(v); }
Value& Value::operator=(int v) { return *this = Value(v); }
Value& Value::operator=(unsigned int v) { return *this = Value(v); }
Value& Value::operator=(float v) { return *this = Value(v); }
Value& Value::operator=(double v) { return *this = Value(v); }
Value& Value::operator=(bool v) { return *this = Value(v); }
Value& Value::operator=(const char* v) { return *this = Value(v); }
Value& Value::operator=(const std::string& v) { return *this = Value(v); }
Value& Value::operator=(std::string&& v) { return *this = Value(std::move(v)); }
Value& Value::operator=(const ValueVector& v) { return *this = Value(v); }
Value& Value::operator=(ValueVector&& v) { return *this = Value(std::move(v)); }
Value& Value::operator=(const ValueMap& v) { return *this = Value(v); }
Value& Value::operator=(ValueMap&& v) { return *this = Value(std::move(v)); }
Value& Value::operator=(const ValueMapIntKey& v) { return *this = Value(v); }
Value& Value::operator=(ValueMapIntKey&& v) { return *this = Value(std::move(v)); }

// Ends the live member's lifetime and leaves NONE, so a second call does nothing. Deleting a
// container destroys its elements, which frees nested values in turn.
void Value::reset() noexcept {
    switch (_type) {
    case Type::STRING:
        // The language does not destroy a string held in shared storage, so its destructor is
        // called by hand.
        _field.strVal.~basic_string();
        break;
    case Type::VECTOR:
        delete _field.vectorVal;
        break;
    case Type::MAP:
        delete _field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        delete _field.intKeyMapVal;
        break;
    default:
        break;
    }
    _type = Type::NONE;
    _field.intVal = 0;
}

// Copies only the live member and leaves _type to the caller. For containers it copies the bare
// pointer, so two values name one object until the caller clears the source, as moveFrom does. A
// string must not come here, since it needs a constructor call.
void Value::copyScalar(const Value& other) noexcept {
    switch (other._type) {
    case Type::BYTE:
        _field.byteVal = other._field.byteVal;
        break;
    case Type::UNSIGNED:
        _field.unsignedVal = other._field.unsignedVal;
        break;
    case Type::FLOAT:
        _field.floatVal = other._field.floatVal;
        break;
    case Type::DOUBLE:
        _field.doubleVal = other._field.doubleVal;
        break;
    case Type::BOOLEAN:
        _field.boolVal = other._field.boolVal;
        break;
    case Type::VECTOR:
        _field.vectorVal = other._field.vectorVal;
        break;
    case Type::MAP:
        _field.mapVal = other._field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal = other._field.intKeyMapVal;
        break;
    default:
        // Covers INTEGER and NONE; reset() and moveFrom() leave intVal at 0 for NONE.
        _field.intVal = other._field.intVal;
        break;
    }
}

// Both require this value to be NONE.
void Value::copyFrom(const Value& other) {
    switch (other._type) {
    case Type::STRING:
        new (&_field.strVal) std::string(other._field.strVal);
        break;
    case Type::VECTOR:
        // Containers are copied in depth, because each element is copied through Value's own copy
        // constructor; the two values share nothing afterwards.
        _field.vectorVal = new ValueVector(*other._field.vectorVal);
        break;
    case Type::MAP:
        _field.mapVal = new ValueMap(*other._field.mapVal);
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal = new ValueMapIntKey(*other._field.intKeyMapVal);
        break;
    default:
        copyScalar(other);
        break;
    }
    // Set last: if an allocation above throws, this value is still NONE and owns nothing.
    _type = other._type;
}

void Value::moveFrom(Value& other) noexcept {
    if (other._type == Type::STRING) {
        new (&_field.strVal) std::string(std::move(other._field.strVal));
        // A moved-from string is still a live object, so it must be destroyed before intVal reuses
        // its storage below.
        other._field.strVal.~basic_string();
    } else {
        // A container's pointer changes hands like a scalar.
        copyScalar(other);
    }
    _type = other._type;
    // The source gives up ownership here; keeping its tag would have both values delete the same
    // container.
    other._type = Type::NONE;
    other._field.intVal = 0;
}

bool Value::operator==(const Value& other) const {
    // Also makes a value holding NaN equal to itself, while two separate NaN values compare
    // unequal below.
    if (this == &other) return true;
    // No conversion takes place: integer 1 and double 1.0 are different.
    if (_type != other._type) return false;
    switch (_type) {
    case Type::NONE:
        return true;
    case Type::BYTE:
        return _field.byteVal == other._field.byteVal;
    case Type::INTEGER:
        return _field.intVal == other._field.intVal;
    case Type::UNSIGNED:
        return _field.unsignedVal == other._field.unsignedVal;
    case Type::FLOAT:
        return _field.floatVal == other._field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal == other._field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal == other._field.boolVal;
    case Type::STRING:
        return _field.strVal == other._field.strVal;
    case Type::VECTOR:
        // Compares the contents, not the pointers, and comes back to this operator for each pair
        // of elements it compares.
        return *_field.vectorVal == *other._field.vectorVal;
    case Type::MAP:
        return *_field.mapVal == *other._field.mapVal;
    case Type::INT_KEY_MAP:
        return *_field.intKeyMapVal == *other._field.intKeyMapVal;
    }
    return false;
}

unsigned char Value::asByte() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    case Type::UNSIGNED:
        return static_cast<unsigned char>(std::min(_field.unsignedVal, 255u));
    default:
        // Goes through asInt, so fractions are cut and text is parsed before the clamp: 300 gives
        // 255, -1 gives 0, 3.9 gives 3.
        return static_cast<unsigned char>(std::clamp(asInt(), 0, 255));
    }
}

int Value::asInt() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::UNSIGNED:
        // Values above the int range stop at its top instead of turning negative: 4000000000 gives
        // 2147483647.
        return static_cast<int>(std::min<unsigned int>(_field.unsignedVal, std::numeric_limits<int>::max()));
    case Type::FLOAT:
        return clampToInt<int>(_field.floatVal);
    case Type::DOUBLE:
        return clampToInt<int>(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    case Type::STRING:
        return stringToInt(_field.strVal);
    default:
        return 0;
    }
}

unsigned int Value::asUnsignedInt() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        // A plain cast would turn -1 into 4294967295; negative numbers give 0 here, as they do for
        // floats and text.
        return _field.intVal < 0 ? 0u : static_cast<unsigned int>(_field.intVal);
    case Type::UNSIGNED:
        return _field.unsignedVal;
    case Type::FLOAT:
        return clampToInt<unsigned int>(_field.floatVal);
    case Type::DOUBLE:
        return clampToInt<unsigned int>(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1u : 0u;
    case Type::STRING:
        return stringToUnsigned(_field.strVal);
    default:
        return 0;
    }
}

// Integers of 32 bits and floats fit a double exactly, so nothing is rounded on this path. Text is
// read as far as it forms a number: "1.5x" gives 1.5, and text without one gives 0.
double Value::asDouble() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::UNSIGNED:
        return _field.unsignedVal;
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING:
        return strtod(_field.strVal.c_str(), nullptr);
    default:
        return 0.0;
    }
}

float Value::asFloat() const {
    if (_type == Type::FLOAT) return _field.floatVal;
    // Parsed straight to float, since going through double would round twice.
    if (_type == Type::STRING) return strtof(_field.strVal.c_str(), nullptr);
    // Large integers can lose their last digits here: 16777217 becomes 16777216.
    return static_cast<float>(asDouble());
}

bool Value::asBool() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal != 0;
    case Type::INTEGER:
        return _field.intVal != 0;
    case Type::UNSIGNED:
        return _field.unsignedVal != 0;
    case Type::FLOAT:
        return _field.floatVal != 0.0f;
    case Type::DOUBLE:
        return _field.doubleVal != 0.0;
    case Type::BOOLEAN:
        return _field.boolVal;
    case Type::STRING:
        // Only these three texts are false; the comparison is exact, so "0.0", "False" and a
        // single space are true.
        return !(_field.strVal.empty() || _field.strVal == "0" || _field.strVal == "false");
    default:
        // Containers are false even when they hold elements, as is NONE.
        return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
    case Type::BYTE:
        // Printed as a number, not a character: 65 gives "65".
        return std::to_string(_field.byteVal);
    case Type::INTEGER:
        return std::to_string(_field.intVal);
    case Type::UNSIGNED:
        return std::to_string(_field.unsignedVal);
    case Type::FLOAT:
        return shortest(_field.floatVal);
    case Type::DOUBLE:
        return shortest(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? "true" : "false";
    case Type::STRING:
        return _field.strVal;
    default:
        // NONE and containers give an empty string; getDescription() is the call that prints their
        // contents.
        return std::string();
    }
}

// On a match the reference is the live container, so edits change this value; it dangles once the
// value is reset or assigned a new one.
ValueVector& Value::asValueVector() {
    return _type == Type::VECTOR ? *_field.vectorVal : scratch<ValueVector>();
}
const ValueVector& Value::asValueVector() const {
    return _type == Type::VECTOR ? *_field.vectorVal : kEmptyVector;
}
ValueMap& Value::asValueMap() { return _type == Type::MAP ? *_field.mapVal : scratch<ValueMap>(); }
const ValueMap& Value::asValueMap() const { return _type == Type::MAP ? *_field.mapVal : kEmptyMap; }
ValueMapIntKey& Value::asIntKeyMap() {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : scratch<ValueMapIntKey>();
}
const ValueMapIntKey& Value::asIntKeyMap() const {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : kEmptyIntKeyMap;
}

// The text begins with a newline, so it starts on its own line in a log: integer 5 gives a
// newline, "5" and another newline.
std::string Value::getDescription() const {
    std::string out = "\n";
    describe(*this, 0, out);
    return out;
}

}  // namespace cocos2d
