#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A report laid out in rows of at most `columns` characters, broken at blanks (spaces, tabs and
// line ends), so that no word is split between rows unless it is longer than a whole row; such
// a word is cut at the row's end. Words in a row are joined by one blank, and rows hold no
// leading or trailing blanks. No columns gives no rows.
std::vector<std::string> twsky_metar_report_rows(std::string_view report, std::size_t columns);
