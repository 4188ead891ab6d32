/*
 * Pins the integer parsing, decimal formatting and time-text helpers, and the clock override that
 * lets tests fix the current time.
 */
#include "platform/Number.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace
{

TEST(NumberTest, ParsesLikeTheCRuntime)
{
    struct TCase
    {
        std::u16string text;
        int32_t value;
    };
    // Leading whitespace and one sign are skipped, and parsing stops at the first non-digit. Empty
    // or non-numeric text gives 0. Values past the int32 range clamp to 2147483647 or -2147483648
    // instead of wrapping.
    const TCase cases[] = {
        {u"", 0},
        {u"0", 0},
        {u"42", 42},
        {u"  \t\r\n 17", 17},
        {u"-1", -1},
        {u"+5", 5},
        {u"12abc", 12},
        {u"abc", 0},
        {u"--1", 0},
        {u"- 1", 0},
        {u"1 2", 1},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"2147483648", 2147483647},           // saturates
        {u"99999999999999999999", 2147483647}, // saturates, no wrap
        {u"-2147483649", -2147483647 - 1},
        {u"1.5", 1},
        {u"\uFF11", 0}, // full-width digits are not digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(qm::ParseInt32(c.text), c.value) << std::string(c.text.begin(), c.text.end());
}

TEST(NumberTest, DecimalText)
{
    EXPECT_EQ(qm::ToDecimal(0), u"0");
    EXPECT_EQ(qm::ToDecimal(1234), u"1234");
    EXPECT_EQ(qm::ToDecimal(-56), u"-56");
    // INT64_MIN is checked because its magnitude does not fit in int64_t.
    EXPECT_EQ(qm::ToDecimal(INT64_MIN), u"-9223372036854775808");
}

TEST(NumberTest, TimesAreStoredAsTheirLow32Bits)
{
    EXPECT_EQ(qm::TimeToText(1700000000), u"1700000000");
    // Only the low 32 bits are kept and read as signed. For example, 0x80000000 becomes
    // -2147483648 and 2^32 + 5 becomes 5.
    EXPECT_EQ(qm::TimeToText(0x80000000LL), u"-2147483648");
    EXPECT_EQ(qm::TimeToText((1LL << 32) + 5), u"5");
    EXPECT_EQ(qm::TextToTime(u"1700000000"), 1700000000);
    EXPECT_EQ(qm::TextToTime(u"-2147483648"), -2147483648LL);
    EXPECT_EQ(qm::TextToTime(u""), 0);
}

TEST(ClockTest, TestsCanFixTheClock)
{
    qm::GClock::SetNowForTest(1234567);
    EXPECT_EQ(qm::GClock::NowSeconds(), 1234567);
    // Passing nullopt removes the fixed value, so later code sees the real clock again.
    qm::GClock::SetNowForTest(std::nullopt);
    const int64_t now = qm::GClock::NowSeconds();
    EXPECT_GT(now, 1700000000); // a real clock after 2023
}

} // namespace
