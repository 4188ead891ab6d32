/*
 * Table-driven test of SplitText, which cuts text at a separator into at most a given number of
 * pieces.
 */
#include "platform/SplitText.h"

#include "platform/Text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qm
{
namespace
{

using TCodes = std::vector<std::u16string>;

struct TSplitCase
{
    const char16_t* text;
    char16_t separator;
    size_t maxPieces;
    TCodes expected;
};

TEST(SplitTextTest, CutsAtTheSeparatorIntoAtMostTheGivenPieces)
{
    // One trailing separator adds no empty piece, while leading and doubled separators do, and
    // empty text gives no pieces. Once the limit is reached, the remainder, separators included,
    // becomes the last piece. A limit of 0 means no limit.
    const TSplitCase cases[] = {
        {u"b,a,g", u',', 100, {u"b", u"a", u"g"}},
        {u"", u',', 100, {}},
        {u"a", u',', 100, {u"a"}},
        {u"a,b,", u',', 100, {u"a", u"b"}},
        {u",,a", u',', 100, {u"", u"", u"a"}},
        {u"a,,b", u',', 100, {u"a", u"", u"b"}},
        {u",", u',', 100, {u""}},
        {u"a,b,c", u',', 2, {u"a", u"b,c"}},
        {u"a,", u',', 1, {u"a,"}},
        {u"1.0.1.1369", u'.', 4, {u"1", u"0", u"1", u"1369"}},
        {u"1.2.3.4.5", u'.', 4, {u"1", u"2", u"3", u"4.5"}},
        {u"1.2.3", u'.', 4, {u"1", u"2", u"3"}},
        {u"torvanelle_game_a_b_77", u'_', 3, {u"torvanelle", u"game", u"a_b_77"}},
        {u"a_b_", u'_', 3, {u"a", u"b"}},
        {u"a__b", u'_', 3, {u"a", u"", u"b"}},
        {u"a,b,c,d", u',', 0, {u"a", u"b", u"c", u"d"}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SplitText(c.text, c.separator, c.maxPieces), c.expected)
            << Utf16ToUtf8(c.text) << " M=" << c.maxPieces;
    }
}

} // namespace
} // namespace qm
