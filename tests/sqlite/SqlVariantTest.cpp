// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite/SqlVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ql::test {
namespace {

// On invalid parts the expectation fails and a default SqlDateTime is returned, so the test goes
// on instead of throwing from value().
SqlDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    const auto dt = EncodeDateTime({y, mo, d, h, mi, s, ms});
    EXPECT_TRUE(dt.has_value()) << y << "/" << mo << "/" << d;
    return dt.value_or(SqlDateTime{});
}

TEST(SqlDateTime, EncodesDaysSince18991230WithTheTimeAsFraction)
{
    struct Case {
        DateTimeParts parts;
        double value;
    };
    // Day 0 is 1899/12/30, so 1900/1/1 is 2.0; 2008/3/5 06:00 is 39512 + 6/24 = 39512.25; 1800/1/1
    // 18:00 is day -36522 minus 0.75, giving -36522.75.
    const Case cases[] = {
        {{1899, 12, 30}, 0.0},         {{1900, 1, 1}, 2.0},        {{1899, 12, 30, 12}, 0.5},
        {{2008, 3, 5, 6}, 39512.25},   {{1899, 12, 29, 6}, -1.25},  // before the epoch the time part is subtracted
        {{1800, 1, 1, 18}, -36522.75}, {{2000, 2, 29}, 36585.0},
    };
    for (const Case& c : cases) {
        const auto dt = EncodeDateTime(c.parts);
        ASSERT_TRUE(dt.has_value());
        EXPECT_DOUBLE_EQ(dt->value, c.value) << c.parts.year << "/" << c.parts.month;
        // Decoding each value back must give the same parts, so the encoding is checked in both
        // directions.
        EXPECT_EQ(DecodeDateTime(*dt), c.parts) << c.value;
    }
}

TEST(SqlDateTime, RejectsPartsOutOfRange)
{
    // Year 0 and 10000, months 0 and 13, 2007/2/29 in a non-leap year, April 31, hour 24, minute
    // 60, second 60 and 1000 ms are each rejected.
    const DateTimeParts bad[] = {
        {0, 1, 1},     {10000, 1, 1},    {2008, 13, 1},       {2008, 0, 1},           {2007, 2, 29},
        {2008, 4, 31}, {2008, 1, 1, 24}, {2008, 1, 1, 0, 60}, {2008, 1, 1, 0, 0, 60}, {2008, 1, 1, 0, 0, 0, 1000},
    };
    for (const DateTimeParts& p : bad)
        EXPECT_FALSE(EncodeDateTime(p).has_value()) << p.year << "/" << p.month << "/" << p.day;
}

TEST(SqlDateTime, DecodeRoundsToMillisecondsAndCarriesIntoTheNextDay)
{
    // This lies 0.2 ms before the end of day 39512 (2008/3/5); rounding to whole milliseconds
    // reaches 86,400,000 ms, which must carry into 2008/3/6 00:00 rather than give a 24:00 time.
    const double almostMidnight = 39512.0 + (86'400'000.0 - 0.2) / 86'400'000.0;
    EXPECT_EQ(DecodeDateTime(SqlDateTime{almostMidnight}), (DateTimeParts{2008, 3, 6}));
    // The year is padded to four digits and the milliseconds to three, as 0001 and .120 show.
    EXPECT_EQ(FormatDateTime(At(2008, 3, 5, 14, 7, 9, 120)), "2008/03/05 14:07:09.120");
    EXPECT_EQ(FormatDateTime(At(9999, 12, 31, 23, 59, 59, 999)), "9999/12/31 23:59:59.999");
    EXPECT_EQ(FormatDateTime(At(1, 1, 1)), "0001/01/01 00:00:00.000");
}

TEST(SqlDateTime, ValuesOutsideTheYearsOneTo9999FailAsConversions)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Besides infinities, NaN and huge values, 2958466.0 is the day after 9999/12/31 (2958465.0)
    // and -693594.0 the day before 0001/01/01 (-693593.0); 1e19 and -9.3e18 lie outside the range
    // of a 64-bit integer.
    for (const double v :
         {1e300, -1e300, inf, -inf, std::nan(""), 2958466.0, -693594.0, 2958465.9999999999, 1e19, -9.3e18}) {
        const SqlDateTime dt{v};
        EXPECT_FALSE(IsValidDateTime(dt)) << v;
        EXPECT_THROW(DecodeDateTime(dt), EVariantError) << v;
        EXPECT_THROW(FormatDateTime(dt), EVariantError) << v;
        // Returns the thrown text, or "no error" when the conversion does not throw, so a silent
        // success shows up as a mismatch.
        const auto message = [](auto convert) {
            try {
                convert();
            } catch (const EVariantError& e) {
                return std::string(e.what());
            }
            return std::string("no error");
        };
        // The message names the variant's own kind as the source: Date when an out-of-range date
        // goes to text, Double when a raw number goes to a date.
        EXPECT_EQ(message([&] { VarToStr(dt); }), "Could not convert variant of type (Date) into type (String)") << v;
        EXPECT_EQ(message([&] { VarToDateTime(v); }), "Could not convert variant of type (Double) into type (Date)")
            << v;
    }
    // The first and the last moment still decode.
    EXPECT_EQ(DecodeDateTime(SqlDateTime{-693593.0}), (DateTimeParts{1, 1, 1}));
    // Before the epoch the fraction is subtracted, so -693593.999 is day -693593 at 0.999 of a
    // day, late on 0001/01/01, and still year 1.
    EXPECT_EQ(DecodeDateTime(SqlDateTime{-693593.999}).year, 1);
    // 0.9999 of 86,400 s is 86,391.36 s, which is 23:59:51.360.
    EXPECT_EQ(DecodeDateTime(SqlDateTime{2958465.9999}), (DateTimeParts{9999, 12, 31, 23, 59, 51, 360}));
    // A date with no time part converts to the date alone.
    EXPECT_EQ(VarToStr(SqlDateTime{2958465.0}), "9999/12/31");
}

TEST(SqlDateTime, ParsesTheLayersTextForms)
{
    struct Case {
        const char* text;
        DateTimeParts parts;
    };
    // A two-digit year 08 reads as 2008, PM adds twelve hours, 12 am is hour 0, a time alone falls
    // on day 0 (1899/12/30), and surrounding spaces and one-digit fields are accepted.
    const Case cases[] = {
        {"2008/03/05 14:07:09.120", {2008, 3, 5, 14, 7, 9, 120}},
        {"2008/03/05", {2008, 3, 5}},
        {"  2008/3/5 4:07  ", {2008, 3, 5, 4, 7}},
        {"2008/03/05 14:07:09", {2008, 3, 5, 14, 7, 9}},
        {"08/03/05", {2008, 3, 5}},
        {"2008/03/05 2:07 PM", {2008, 3, 5, 14, 7}},
        {"2008/03/05 12:00:01 am", {2008, 3, 5, 0, 0, 1}},
        {"14:07:09", {1899, 12, 30, 14, 7, 9}},
    };
    for (const Case& c : cases) {
        const auto dt = ParseDateTime(c.text);
        ASSERT_TRUE(dt.has_value()) << c.text;
        EXPECT_EQ(DecodeDateTime(*dt), c.parts) << c.text;
    }
    for (const char* bad : {"", "tomorrow", "2008-03-05", "2008/13/01", "2008/02/30", "2008/03/05x", "2008/03/05 25:00",
                            "2008/03/05 14", "2008/03", "2008/03/05 13:00 PM", "12345/01/01"})
        EXPECT_FALSE(ParseDateTime(bad).has_value()) << bad;
}

TEST(SqlDateTime, FormattedTextParsesBackToTheSameMillisecond)
{
    // Equality is checked after decoding, to the millisecond, since the text carries no finer
    // precision than the double.
    for (const double v : {0.0, 1.5, 39512.588300925926, -700.125, 2958465.999988426})
        EXPECT_EQ(DecodeDateTime(*ParseDateTime(FormatDateTime(SqlDateTime{v}))), DecodeDateTime(SqlDateTime{v})) << v;
}

TEST(VarToStr, GivesTheTextFormOfEveryConvertibleKind)
{
    struct Case {
        SqlVariant value;
        std::string text;
    };
    // VarToStr drops the milliseconds that FormatDateTime shows, and a whole double such as 3.0
    // prints without a fraction.
    const Case cases[] = {
        {SqlEmpty{}, ""},
        {std::string("\xC7\xEB"), "\xC7\xEB"},  // bytes as they are
        {int32_t{-42}, "-42"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {3.0, "3"},
        {At(2008, 3, 5, 14, 7, 9, 120), "2008/03/05 14:07:09"},
        {At(2008, 3, 5), "2008/03/05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarToStr(c.value), c.text) << c.value.index();
}

TEST(VarToStr, NullAndByteArraysCannotBeConverted)
{
    const std::pair<SqlVariant, const char*> cases[] = {
        {SqlNull{}, "Could not convert variant of type (Null) into type (String)"},
        {std::vector<uint8_t>{1, 2}, "Could not convert variant of type (Array Byte) into type (String)"},
    };
    // ADD_FAILURE reports a conversion that returned instead of throwing.
    for (const auto& [value, message] : cases) {
        try {
            VarToStr(value);
            ADD_FAILURE() << message;
        } catch (const EVariantError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(VarConversions, NumbersAndTextConvertForBinding)
{
    EXPECT_EQ(VarToInt(std::string(" 12 ")), 12);
    EXPECT_EQ(VarToInt(2.5), 2);  // half to even
    // 3.5 rounds up to 4 while 2.5 rounds down to 2: a tie goes to the even neighbour.
    EXPECT_EQ(VarToInt(3.5), 4);
    // Empty converts to 0, while Null throws below.
    EXPECT_EQ(VarToInt(SqlEmpty{}), 0);
    // 5,000,000,000 exceeds 32 bits, so only the 64-bit conversion can hold it.
    EXPECT_EQ(VarToInt64(std::string("5000000000")), 5'000'000'000LL);
    EXPECT_DOUBLE_EQ(VarToDouble(std::string("1.25")), 1.25);
    EXPECT_DOUBLE_EQ(VarToDouble(int32_t{7}), 7.0);
    EXPECT_TRUE(VarToBool(std::string("True")));
    EXPECT_FALSE(VarToBool(std::string("false")));
    EXPECT_TRUE(VarToBool(int32_t{-1}));
    EXPECT_FALSE(VarToBool(0.0));
    EXPECT_EQ(VarToDateTime(std::string("2008/03/05")), At(2008, 3, 5));
    EXPECT_EQ(VarToDateTime(39512.5), SqlDateTime{39512.5});

    EXPECT_THROW(VarToInt(std::string("abc")), EVariantError);
    // 1e10 is beyond the 32-bit integer range, so the conversion throws rather than wrapping.
    EXPECT_THROW(VarToInt(1e10), EVariantError);
    EXPECT_THROW(VarToInt(SqlNull{}), EVariantError);
    EXPECT_THROW(VarToDouble(std::vector<uint8_t>{}), EVariantError);
    EXPECT_THROW(VarToBool(std::string("maybe")), EVariantError);
    EXPECT_THROW(VarToDateTime(std::string("tomorrow")), EVariantError);
}

}  // namespace
}  // namespace ql::test
