/*
 * Checks that numbers are written and read with a decimal point whatever the C library's locale
 * says. The fixture puts a locale in force before a test body and takes it back afterwards, and
 * the suite runs its tests once for each entry of LOCALES. The bodies then compare
 * `format_decimal` and `parse_decimal` with the same expected values under both, so a result that
 * followed the locale would fail in the comma run.
 */
#include "core/number_text.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "common/test_locale.h"

#include <gtest/gtest.h>

namespace nubex::number_text {
namespace {

// Each case runs under C and under a comma-decimal locale, which printf and strtod follow.
class NumberTextUnderLocale : public ::testing::TestWithParam<const char*> {
protected:
    // The locale has to be made available before ScopedLocale asks for it, since that step may
    // build it and set LOCPATH. A failed ASSERT here keeps the test body from running, so no case
    // passes under the wrong locale.
    void SetUp() override {
        const bool comma = std::string(GetParam()) != "C";
        if (comma) {
            ASSERT_TRUE(test_locale::provide_comma_decimal_locale())
                << "de_DE.UTF-8 is missing and localedef could not build it (the locales package)";
        }
        locale_.emplace(GetParam());
        ASSERT_TRUE(locale_->active());
        EXPECT_EQ(test_locale::ScopedLocale::decimal_point(), comma ? "," : ".");
    }
    // Also runs after a failed SetUp, when `locale_` may still be empty; resetting an empty
    // optional does nothing.
    void TearDown() override { locale_.reset(); }
    std::optional<test_locale::ScopedLocale> locale_;
};

TEST_P(NumberTextUnderLocale, WritesAPointAndNoGrouping) {
    struct Case {
        double value;
        int decimals;
        Zeros zeros;
        const char* text;
    };
    // Rounding goes by the exact binary value: 1.25 is a true tie and goes to the even digit, 1.2,
    // while 1.35 is stored slightly above itself and gives 1.4. Zeros::Drop removes zeros after
    // the point, and the point with them (1.0 gives "1"), but not those of the whole part: 120
    // stays "120".
    const Case cases[] = {
        {1.5, 1, Zeros::Keep, "1.5"},          {1.0, 1, Zeros::Keep, "1.0"},
        {1.0, 1, Zeros::Drop, "1"},            {1.25, 1, Zeros::Keep, "1.2"},
        {1.35, 1, Zeros::Keep, "1.4"},         {999.95, 1, Zeros::Keep, "1000.0"},
        {-0.25, 2, Zeros::Keep, "-0.25"},      {1234567.5, 1, Zeros::Keep, "1234567.5"},
        {0.5, 3, Zeros::Keep, "0.500"},        {14.5, 6, Zeros::Drop, "14.5"},
        {0.1 + 0.2, 6, Zeros::Drop, "0.3"},    {12.0, 0, Zeros::Keep, "12"},
        {120.0, 0, Zeros::Drop, "120"},        {1e21, 0, Zeros::Keep, "1000000000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_decimal(c.value, c.decimals, c.zeros), c.text);
    }
    // What printf writes here, to show the locale is in force (one of the two has a comma).
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    EXPECT_EQ(std::string(printed), std::string("1") + test_locale::ScopedLocale::decimal_point() + "5");
}

TEST_P(NumberTextUnderLocale, ReadsTheWholeTextAsCAndJsonWriteIt) {
    struct Case {
        const char* text;
        std::optional<double> value; // none: invalid
    };
    // The grammar is narrower than strtod's, which would skip the leading blank and take "+1",
    // ".5", "inf", "nan" and "0x10". Text left over after a number makes the whole input invalid.
    const Case cases[] = {
        {"1.5", 1.5},      {"-0.25", -0.25}, {"10", 10.0},        {"2e-3", 0.002},
        {"1.5E+2", 150.0}, {"0", 0.0},       {"4.9e-324", 4.9e-324},
        {"1,5", {}},       {"1.5 ", {}},     {" 1.5", {}},        {"+1", {}},
        {"", {}},          {"-", {}},        {"inf", {}},         {"nan", {}},
        {".5", {}},        {"1.2.3", {}},    {"0x10", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = parse_decimal(c.text);
        if (!c.value) {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error(), ParseFailure::Invalid);
            continue;
        }
        ASSERT_TRUE(read.has_value());
        EXPECT_DOUBLE_EQ(*read, *c.value);
    }
}

TEST_P(NumberTextUnderLocale, TooSmallReadsAsZeroAndTooLargeIsOutOfRange) {
    struct Case {
        const char* text;
        std::optional<double> value; // none: out of range
    };
    // The size of the value decides, not the exponent alone: "0.00001e320" is 1e315, still above
    // the largest double of about 1.8e308, and "0.000001e-320" is 1e-326, below the smallest one
    // of about 4.9e-324. The last two exponents do not fit in 32 bits.
    const Case cases[] = {
        {"1.5e-400", 0.0},       {"-1.5e-400", -0.0},       {"0.000001e-320", 0.0},
        {"123e-400", 0.0},       {"1e400", {}},             {"-1.8e308", {}},
        {"0.00001e320", {}},     {"1e999999999999", {}},    {"1e-999999999999", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = parse_decimal(c.text);
        if (!c.value) {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error(), ParseFailure::OutOfRange);
            continue;
        }
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, 0.0);
        // -0.0 compares equal to 0.0, so the sign that must survive the underflow is checked on
        // its own.
        EXPECT_EQ(std::signbit(*read), c.text[0] == '-');
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberTextUnderLocale, ::testing::ValuesIn(test_locale::LOCALES),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "de_DE.UTF-8" cannot serve as one.
                             return std::string(info.param) == "C" ? std::string("C")
                                                                   : std::string("CommaDecimal");
                         });

} // namespace
} // namespace nubex::number_text
