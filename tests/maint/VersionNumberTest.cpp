/*
 * Checks IsNewerVersion against a table whose boundary puts the running client at 1.0.1.1369. Only
 * strings of four or more parts count, and a fifth part does not change the outcome: 1.0.1.1369.5
 * is not newer while 1.0.1.1370.0 is. Empty, three-part and non-numeric strings are never newer.
 */
#include "maint/VersionNumber.h"

#include <gtest/gtest.h>

namespace
{

TEST(VersionNumberTest, NewerThanTheClient)
{
    struct TCase
    {
        std::u16string versionNo;
        bool newer;
    };
    const TCase cases[] = {
        {u"1.0.1.1369", false},  {u"1.0.1.1370", true},  {u"2.0.0.0", true},  {u"1.0.2.0", true},
        {u"1.1.0.0", true},      {u"0.9.9.9999", false}, {u"1.0.1", false},   {u"1.0.1.1369.5", false},
        {u"1.0.1.1370.0", true}, {u"", false},           {u"0.0.0.0", false}, {u"a.b.c.d", false},
        {u"1.0.1.-1", true},    // -1 reads as 4294967295 unsigned
        {u" 1.0.1.1370", true}, // leading white space is read over
    };
    for (const auto& c : cases)
        EXPECT_EQ(qm::maint::IsNewerVersion(c.versionNo), c.newer)
            << std::string(c.versionNo.begin(), c.versionNo.end());
}

} // namespace
