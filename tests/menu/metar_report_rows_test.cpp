#include "menu/metar/TWSKYMETARReportRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

TEST(METARReportRows, BreakAtBlanksAndCutOnlyWordsLongerThanARow)
{
    const struct {
        const char *report;
        std::size_t columns;
        Rows rows;
    } cases[] = {
        // The case reported: a row cut mid-word ("3|SM", "0|9/07") no more.
        {"LSZH 061950Z 24004KT 3SM 09/07", 10, {"LSZH", "061950Z", "24004KT", "3SM 09/07"}},
        {"KJFK 121651Z 27015KT 10SM", 25, {"KJFK 121651Z 27015KT 10SM"}},
        {"KJFK 121651Z 27015KT 10SM", 24, {"KJFK 121651Z 27015KT", "10SM"}},
        {"AB CDEFGHIJ K", 4, {"AB", "CDEF", "GHIJ", "K"}},
        {"ABCDEFGH", 4, {"ABCD", "EFGH"}},
        // Runs of blanks, tabs and line ends are one break; none is kept at either end.
        {"  A\t\tB \r\n C  ", 5, {"A B C"}},
        {"   ", 5, {}},
        {"", 5, {}},
        {"A B", 0, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(twsky_metar_report_rows(c.report, c.columns), c.rows)
            << c.report << " / " << c.columns;
}

} // namespace
