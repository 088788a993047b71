// Feeds arbitrary bytes, as a downloaded report, through its layout on the METAR page, at every
// width a screen can have, and checks what the page relies on.
#include "menu/metar/TWSKYMETARReportRows.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The report's characters other than blanks, in order.
std::string inkOf(std::string_view text)
{
    std::string ink;
    for (const char c : text) {
        if (!isBlank(c))
            ink += c;
    }
    return ink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view report(reinterpret_cast<const char *>(data), size);
    for (std::size_t columns = 1; columns <= 30; ++columns) {
        std::string laidOut;
        for (const std::string &row : twsky_metar_report_rows(report, columns)) {
            // Every row fits, holds ink and neither starts nor ends with a blank.
            if (row.empty() || row.size() > columns || isBlank(row.front()) || isBlank(row.back()))
                std::abort();
            laidOut += row;
        }
        // Nothing is lost, added or reordered.
        if (inkOf(laidOut) != inkOf(report))
            std::abort();
    }
    return 0;
}
