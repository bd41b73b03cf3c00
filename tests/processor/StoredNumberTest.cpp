// The reader of stored numbers: decimal texts read as their value; words, non-finite values and
// exponents out of range (which the framework's conversion would wrap round to another number)
// are no value at all.
#include "processor/StoredNumber.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace velmor::testing
{
namespace
{
struct NumberCase
{
    const char* text;
    std::optional<double> value;
};

const NumberCase numberCases[] = {
    { "1.5", 1.5 },
    { " 3 ", 3.0 },
    { "-2e-06", -2.0e-6 },
    { "2.5E+3", 2500.0 },
    { ".5", 0.5 },
    { "1e308", 1.0e308 },
    { "1e-300", 1.0e-300 },
    { "4.94065645841247e-324", 4.94065645841247e-324 },
    { "1e999", std::nullopt },              // infinite
    { "1e-999", 0.0 },                      // three digits: as far as any double needs
    { "1e0000000000000000002", 100.0 },     // leading zeros add no digits
    { "1e1000", std::nullopt },
    { "1e-1000", std::nullopt },
    { "2e4294967297", std::nullopt },       // would wrap to 2e1
    { "5e-4294967295", std::nullopt },      // would wrap to 5e1
    { "7e+4294967296", std::nullopt },      // would wrap to 7e0
    { "1e2147483648", std::nullopt },
    { "1e99999999999999999999", std::nullopt },
    { "nan", std::nullopt },
    { "-inf", std::nullopt },
    { "loud", std::nullopt },
    { "30abc", std::nullopt },
    { "1e", std::nullopt },
    { "", std::nullopt },
};

void PrintTo (const NumberCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class StoredNumberText : public ::testing::TestWithParam<NumberCase>
{
};
} // namespace

TEST_P (StoredNumberText, readsAsItsValueOrAsNone)
{
    const auto& c = GetParam();
    const auto read = readStoredNumber (juce::var (juce::String (c.text)));
    ASSERT_EQ (read.has_value(), c.value.has_value()) << '"' << c.text << "\" read as " << read.value_or (-1.0);
    if (c.value.has_value())
    {
        EXPECT_DOUBLE_EQ (*read, *c.value) << c.text;
    }
}

// The text itself as the case's name: '.' as p, '-' as m, '+' as P, a space as s.
INSTANTIATE_TEST_SUITE_P (StoredNumber, StoredNumberText, ::testing::ValuesIn (numberCases),
                          [] (const auto& testCase)
                          {
                              std::string name;
                              for (const char* p = testCase.param.text; *p != 0; ++p)
                                  name += *p == '.' ? 'p' : *p == '-' ? 'm' : *p == '+' ? 'P' : *p == ' ' ? 's' : *p;
                              return name.empty() ? std::string ("empty") : name;
                          });
} // namespace velmor::testing
