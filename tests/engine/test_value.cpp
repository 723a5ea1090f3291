/*
 * Pins down how a Value converts, compares, copies, moves and prints, using googletest. Scalar
 * conversions run from a table: each row supplies one value with its expected results, and a
 * single parameterized body checks them all. The other tests build their own values and follow
 * ownership through nested containers, assignment from a part of the same value, and access as the
 * wrong kind. That last case involves scratch containers outside the value, which must read as
 * empty again after a write and must not be shared between threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "base/CCValue.h"

using cocos2d::Value;
using cocos2d::ValueMap;
using cocos2d::ValueMapIntKey;
using cocos2d::ValueVector;

namespace {

static_assert(sizeof(Value) <= 40, "a Value holds its scalars and short strings inline");

// One table row. Rows are filled by position, so reordering or inserting fields shifts the
// expected values. The label becomes part of the test name, so it must be unique and use only
// letters, digits and underscores.
struct ConversionCase {
    const char* label;
    Value value;
    int asInt;
    unsigned asUnsigned;
    unsigned char asByte;
    double asDouble;
    bool asBool;
    const char* asString;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConversionCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.label; }


class ValueConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ValueConversion, EveryKindConvertsToEveryScalar) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(c.value.asInt(), c.asInt);
    EXPECT_EQ(c.value.asUnsignedInt(), c.asUnsigned);
    EXPECT_EQ(c.value.asByte(), c.asByte);
    EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
    // The float expectation is the double column narrowed, so rows need no separate float field.
    EXPECT_FLOAT_EQ(c.value.asFloat(), static_cast<float>(c.asDouble));
    EXPECT_EQ(c.value.asBool(), c.asBool);
    EXPECT_EQ(c.value.asString(), c.asString);
}

// Beyond the range of both int and unsigned, so one row exercises both upper clamps.
const double kBig = 1e12;

// Out-of-range numbers clamp instead of wrapping: 300 as a byte gives 255, not 44, and -7 as
// unsigned gives 0. Fractions truncate toward zero, so -1.5 becomes -1. Strings convert by their
// leading number, so "  42abc" gives 42, yet "yes" is true while its number is 0; only "", "0" and
// "false" are the false strings here. Containers give zero, false and empty text even when they
// hold elements.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueConversion,
    ::testing::Values(
        ConversionCase{"none", Value(), 0, 0, 0, 0.0, false, ""},
        ConversionCase{"byte", Value(static_cast<unsigned char>(200)), 200, 200, 200, 200.0, true, "200"},
        ConversionCase{"intNegative", Value(-7), -7, 0, 0, -7.0, true, "-7"},
        ConversionCase{"intZero", Value(0), 0, 0, 0, 0.0, false, "0"},
        ConversionCase{"intOverByte", Value(300), 300, 300, 255, 300.0, true, "300"},
        ConversionCase{"unsignedHuge", Value(4000000000u), std::numeric_limits<int>::max(), 4000000000u, 255,
                       4000000000.0, true, "4000000000"},
        ConversionCase{"floatFraction", Value(2.75f), 2, 2, 2, 2.75, true, "2.75"},
        ConversionCase{"floatShortest", Value(0.1f), 0, 0, 0, static_cast<double>(0.1f), true, "0.1"},
        ConversionCase{"doubleNegative", Value(-1.5), -1, 0, 0, -1.5, true, "-1.5"},
        ConversionCase{"doubleHugeClamps", Value(kBig), std::numeric_limits<int>::max(),
                       std::numeric_limits<unsigned>::max(), 255, kBig, true, "1e+12"},
        ConversionCase{"true", Value(true), 1, 1, 1, 1.0, true, "true"},
        ConversionCase{"false", Value(false), 0, 0, 0, 0.0, false, "false"},
        ConversionCase{"stringNumber", Value("  42abc"), 42, 42, 42, 42.0, true, "  42abc"},
        ConversionCase{"stringReal", Value("3.5"), 3, 3, 3, 3.5, true, "3.5"},
        ConversionCase{"stringNegative", Value("-12"), -12, 0, 0, -12.0, true, "-12"},
        ConversionCase{"stringOverflow", Value("99999999999"), std::numeric_limits<int>::max(),
                       std::numeric_limits<unsigned>::max(), 255, 99999999999.0, true, "99999999999"},
        ConversionCase{"stringWord", Value("yes"), 0, 0, 0, 0.0, true, "yes"},
        ConversionCase{"stringZero", Value("0"), 0, 0, 0, 0.0, false, "0"},
        ConversionCase{"stringFalse", Value("false"), 0, 0, 0, 0.0, false, "false"},
        ConversionCase{"stringEmpty", Value(""), 0, 0, 0, 0.0, false, ""},
        ConversionCase{"vector", Value(ValueVector{Value(1)}), 0, 0, 0, 0.0, false, ""},
        ConversionCase{"map", Value(ValueMap{{"a", Value(1)}}), 0, 0, 0, 0.0, false, ""}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.label); });

// NaN compares unequal to itself, so it stays out of the table.
TEST(Value, NaNConvertsToZeroIntegers) {
    const Value nan(std::nan(""));
    EXPECT_EQ(nan.asInt(), 0);
    EXPECT_EQ(nan.asUnsignedInt(), 0u);
    EXPECT_EQ(nan.asByte(), 0);
    EXPECT_TRUE(std::isnan(nan.asDouble()));
    // NaN counts as true although its integer forms are 0, matching the C++ conversion of a
    // nonzero floating value to bool.
    EXPECT_TRUE(nan.asBool());
    EXPECT_EQ(nan.asString(), "nan");
}

TEST(Value, TypesAndEquality) {
    EXPECT_EQ(Value().getType(), Value::Type::NONE);
    EXPECT_EQ(Value(static_cast<unsigned char>(1)).getType(), Value::Type::BYTE);
    EXPECT_EQ(Value(1).getType(), Value::Type::INTEGER);
    EXPECT_EQ(Value(1u).getType(), Value::Type::UNSIGNED);
    EXPECT_EQ(Value(1.0f).getType(), Value::Type::FLOAT);
    EXPECT_EQ(Value(1.0).getType(), Value::Type::DOUBLE);
    EXPECT_EQ(Value(true).getType(), Value::Type::BOOLEAN);
    EXPECT_EQ(Value("s").getType(), Value::Type::STRING);
    EXPECT_EQ(Value(ValueVector{}).getType(), Value::Type::VECTOR);
    EXPECT_EQ(Value(ValueMap{}).getType(), Value::Type::MAP);
    EXPECT_EQ(Value(ValueMapIntKey{}).getType(), Value::Type::INT_KEY_MAP);
    EXPECT_TRUE(Value::Null.isNull());

    EXPECT_EQ(Value(1), Value(1));
    // Equality includes the kind: the same number held as int and as unsigned, or as float and as
    // double, is different.
    EXPECT_NE(Value(1), Value(1u));
    EXPECT_NE(Value(1.0f), Value(1.0));
    EXPECT_EQ(Value(ValueMap{{"k", Value("v")}}), Value(ValueMap{{"k", Value("v")}}));
    EXPECT_NE(Value(ValueMap{{"k", Value("v")}}), Value(ValueMap{{"k", Value("w")}}));
    EXPECT_EQ(Value(ValueMapIntKey{{3, Value(true)}}), Value(ValueMapIntKey{{3, Value(true)}}));
}

TEST(Value, CopiesAreDeepAndMovesEmptyTheSource) {
    // At 100 characters the text cannot fit inside a Value of at most 40 bytes, so copies and
    // moves have to deal with separately stored text.
    const std::string longText(100, 'x');
    Value original(ValueMap{{"list", Value(ValueVector{Value(1), Value(longText)})}, {"n", Value(2.5)}});

    Value copy(original);
    // The write goes two containers deep, so a copy that shared the inner vector would alter the
    // original too.
    copy.asValueMap()["list"].asValueVector()[1] = "changed";
    EXPECT_EQ(original.asValueMap().at("list").asValueVector()[1].asString(), longText);

    Value moved(std::move(copy));
    EXPECT_TRUE(copy.isNull());  // NOLINT(bugprone-use-after-move): moved-from state is specified
    EXPECT_EQ(moved.asValueMap().at("list").asValueVector()[1].asString(), "changed");

    Value text(longText);
    // Starts as an integer so that the move assignment also has to change the kind.
    Value target(7);
    target = std::move(text);
    EXPECT_TRUE(text.isNull());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(target.asString(), longText);

    // Kinds change on assignment, releasing what was held.
    target = 3;
    EXPECT_EQ(target, Value(3));
    target = ValueVector{Value("a")};
    EXPECT_EQ(target.asValueVector().size(), 1u);
    target.clear();
    EXPECT_TRUE(target.isNull());
}

TEST(Value, AssigningAPartOfItselfKeepsThePart) {
    Value self(ValueVector{Value(ValueMap{{"k", Value("inner")}}), Value(1)});
    // The source lives inside the vector that this assignment replaces. Releasing the vector
    // before taking the element would read destroyed memory.
    self = self.asValueVector()[0];
    EXPECT_EQ(self.asValueMap().at("k").asString(), "inner");

    Value moving(ValueVector{Value("only")});
    // Same overlap with a move: the element's content must be taken out before its owning vector
    // goes away.
    moving = std::move(moving.asValueVector()[0]);
    EXPECT_EQ(moving, Value("only"));

    Value same("x");
    const Value& alias = same;
    // Source and target are one object, so clearing the target first would lose the text.
    same = alias;
    EXPECT_EQ(same.asString(), "x");
}

TEST(Value, ContainerAccessOfOtherKindsIsEmptyAndDetached) {
    const Value constInt(5);
    EXPECT_TRUE(constInt.asValueMap().empty());
    EXPECT_TRUE(constInt.asValueVector().empty());
    EXPECT_TRUE(constInt.asIntKeyMap().empty());

    Value number(5);
    // The value is an integer, so this write lands in a container that is not part of it. The
    // number must stay 5, and the next map access must not show "leak".
    number.asValueMap()["leak"] = Value(1);
    number.asValueVector().push_back(Value(1));
    EXPECT_EQ(number, Value(5));
    EXPECT_TRUE(number.asValueMap().empty());
    EXPECT_TRUE(number.asValueVector().empty());
    EXPECT_TRUE(number.asIntKeyMap().empty());
}

TEST(Value, DescriptionShowsTheNesting) {
    Value v(ValueMap{{"frames", Value(ValueVector{Value(1), Value("two")})}});
    const std::string d = v.getDescription();
    // A find result other than npos means the text is present; the whole description is printed on
    // failure. Elements of the nested vector are expected behind at least eight spaces, one per
    // line.
    EXPECT_NE(d.find("frames: [\n"), std::string::npos) << d;
    EXPECT_NE(d.find("        1\n"), std::string::npos) << d;
    EXPECT_NE(d.find("        two\n"), std::string::npos) << d;
    EXPECT_EQ(Value().getDescription(), "\nnull\n");
}

TEST(Value, ScratchContainersArePerThread) {
    // Leaves an element behind in this thread's scratch vector before the second thread looks at
    // its own. The join keeps the test from ending before that check has run.
    Value number(1);
    number.asValueVector().push_back(Value(1));
    std::thread([] {
        Value other(2);
        EXPECT_TRUE(other.asValueVector().empty());
    }).join();
}

}  // namespace
