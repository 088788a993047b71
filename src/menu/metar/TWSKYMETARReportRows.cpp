/*
 * Splits a report into words at runs of blanks and packs them greedily into rows no wider than
 * columns. Before adding a word that would overflow the current row, it flushes that row. A word
 * longer than a row is cut into whole-row pieces, and its remainder starts the next row.
 */
#include "menu/metar/TWSKYMETARReportRows.h"

#include <utility>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::vector<std::string> twsky_metar_report_rows(std::string_view report, std::size_t columns)
{
    std::vector<std::string> rows;
    if (columns == 0)
        return rows;
    std::string row;
    std::size_t pos = 0;
    while (pos < report.size()) {
        while (pos < report.size() && isBlank(report[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < report.size() && !isBlank(report[pos]))
            ++pos;
        std::string_view word = report.substr(start, pos - start);
        if (word.empty())
            break;
        // The extra 1 counts the joining blank. For example, with 10 columns and the row "KJFK
        // 1216" (9 characters), the word "27015KT" needs 9 + 1 + 7 = 17, which is more than 10, so
        // the row is flushed first.
        if (!row.empty() && row.size() + 1 + word.size() > columns)
            rows.push_back(std::exchange(row, {}));
        // Only a word longer than a whole row is cut, and only into whole rows.
        while (word.size() > columns) {
            rows.emplace_back(word.substr(0, columns));
            word.remove_prefix(columns);
        }
        if (word.empty())
            continue;
        if (!row.empty())
            row += ' ';
        row += word;
    }
    if (!row.empty())
        rows.push_back(std::move(row));
    return rows;
}
