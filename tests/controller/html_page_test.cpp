/*
 * Tests two things. The first is twrcdu_apply_html_page, which reads a page of div elements, each
 * naming one screen cell by its id, and writes that cell's character, colour and font size into a
 * 14 by 24 TWRCDUScreen. The second is twrcdu_html_page_document, which rewrites raw page text in
 * one pass. Each case fills the screen, applies one page, then compares every cell of the matrix
 * with a freshly cleared screen that holds at most the one expected cell. The cases show that
 * cells without a readable style get white and size 26, and that a page that fails to parse
 * returns false and leaves the screen blank.
 */
#include "controller/TWRCDUHTMLPage.h"
#include "panel/TWRCDUScreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>

namespace {

// Colours are packed as RRGGBBAA. For example, rgb(12,34,56) becomes 0x0C2238FF and yellow becomes
// 0xFFFF00FF.
constexpr uint32_t white = 0xFFFFFFFF;

// A P757 screen: 14 rows of 24 columns.
void sizeAsP757(TWRCDUScreen &screen)
{
    screen.setNumberOfRows(14);
    screen.setNumberOfCols(24);
    // Clears after resizing, so the screen under test and the reference screen start from
    // identical cells.
    screen.clearScreen();
}

struct Expected {
    uint8_t row;
    uint8_t col;
    char chr;
    uint32_t colour;
    uint8_t size;
};

// The whole matrix, so a write to any other cell shows too.
void expectScreen(const TWRCDUScreen &screen, std::optional<Expected> cell, const std::string &why)
{
    TWRCDUScreen expected;
    sizeAsP757(expected);
    if (cell) {
        expected.setCharacter(cell->chr, cell->row, cell->col);
        expected.setFontColour(cell->colour, cell->row, cell->col);
        expected.setFontSize(cell->size, cell->row, cell->col);
    }
    for (uint8_t row = 0; row < twmp_fmc_screen_max_rows; ++row) {
        for (uint8_t col = 0; col < twmp_fmc_screen_max_cols; ++col) {
            const twmp_fmc_screen_c_s &got = screen.screen().matrix[row][col];
            const twmp_fmc_screen_c_s &want = expected.screen().matrix[row][col];
            if (std::memcmp(&got, &want, sizeof got) != 0) {
                ADD_FAILURE() << why << ": cell " << int(row) << "," << int(col) << " holds '"
                              << got.chr << "' " << std::hex << got.colour << std::dec << " size "
                              << int(got.fsize) << ", wanted '" << want.chr << "' " << std::hex
                              << want.colour << std::dec << " size " << int(want.fsize);
                return;
            }
        }
    }
}

// One page and the single cell it should set, or nullopt when the page must leave the screen
// blank.
struct DivCase {
    const char *div;
    std::optional<Expected> cell;
};

class HTMLPage : public ::testing::Test {
protected:
    HTMLPage() { sizeAsP757(screen); }

    // Each page of one div goes over a full screen, which it must replace.
    void runCases(std::initializer_list<DivCase> cases)
    {
        for (const DivCase &c : cases) {
            screen.fillScreen();
            EXPECT_TRUE(apply(c.div)) << c.div;
            expectScreen(screen, c.cell, c.div);
        }
    }

    bool apply(const std::string &page)
    {
        return twrcdu_apply_html_page(QByteArray::fromStdString(page), screen);
    }

    TWRCDUScreen screen {QRectF(0, 0, 321, 294)};
};

} // namespace

TEST_F(HTMLPage, ColoursAreReadByNameRgbAndHex)
{
    // Cells without a font-size get 26, and 17px gives 20. Hex digits may be in either case, and
    // rgb accepts spaces and a plus sign.
    runCases({
        {R"(<div id="r05c10" style="color:green;font-size:17px;">A</div>)",
            Expected {5, 10, 'A', 0x00FF00FF, 20}},
        {R"(<div id="R00C00" style="color:yellow;">A</div>)", Expected {0, 0, 'A', 0xFFFF00FF, 26}},
        {R"(<div id="R00C00" style="color:#ffcc00;">A</div>)",
            Expected {0, 0, 'A', 0xFFCC00FF, 26}},
        {R"(<div id="R00C00" style="COLOR:#FFCC00;">A</div>)",
            Expected {0, 0, 'A', 0xFFCC00FF, 26}},
        {R"(<div id="R00C00" style="color:#0z1a2b;">A</div>)",
            Expected {0, 0, 'A', 0x231A2BFF, 26}},
        {R"(<div id="R00C00" style="color:#ff--00;">A</div>)",
            Expected {0, 0, 'A', 0xFF0000FF, 26}},
        {R"(<div id="R00C00" style="color:rgb(255,0,0);">A</div>)",
            Expected {0, 0, 'A', 0xFF0000FF, 26}},
        {R"(<div id="R00C00" style="color:RGB( 12, +34 ,56 );">A</div>)",
            Expected {0, 0, 'A', 0x0C2238FF, 26}},
        {R"(<div id="R00C00" style="font-size:17px;color:rgb(0,255,0);">A</div>)",
            Expected {0, 0, 'A', 0x00FF00FF, 20}},
    });
}

TEST_F(HTMLPage, UnreadableColoursLeaveTheCellWhite)
{
    // The colour is dropped to white, but the character is still written, when the rgb component
    // is outside 0..255, the component count is not three, the function is rgba, the trailing
    // semicolon is missing, a space follows the colon, or the name is not accepted, as with red.
    runCases({
        {R"(<div id="R01C01" style="color:rgb(300,0,0);">A</div>)",
            Expected {1, 1, 'A', white, 26}},
        {R"(<div id="R01C01" style="color:rgb(-1,0,0);">A</div>)", Expected {1, 1, 'A', white, 26}},
        {R"(<div id="R01C01" style="color:rgb(99999999999,0,0);">A</div>)",
            Expected {1, 1, 'A', white, 26}},
        {R"(<div id="R01C01" style="color:rgb(1,2);">A</div>)", Expected {1, 1, 'A', white, 26}},
        {R"(<div id="R01C01" style="color:rgb(1,2,3,4);">A</div>)",
            Expected {1, 1, 'A', white, 26}},
        {R"(<div id="R01C01" style="color:rgb(1,,3);">A</div>)", Expected {1, 1, 'A', white, 26}},
        {R"(<div id="R01C01" style="color:rgb(;">A</div>)", Expected {1, 1, 'A', white, 26}},
        {R"(<div id="R01C01" style="color:rgba(1,2,3);">A</div>)", Expected {1, 1, 'A', white, 26}},
        {R"(<div id="R01C01" style="color:yellow">A</div>)", Expected {1, 1, 'A', white, 26}},
        {R"(<div id="R01C01" style="color:red;">A</div>)", Expected {1, 1, 'A', white, 26}},
        {R"(<div id="R01C01" style="color: green;">A</div>)", Expected {1, 1, 'A', white, 26}},
        {R"(<div id="R01C01" style="color:#ffcc00">A</div>)", Expected {1, 1, 'A', white, 26}},
        {R"(<div id="R01C01" style="color:#g00000;">A</div>)", Expected {1, 1, 'A', white, 26}},
        {R"(<div id="R01C01" style="color:">A</div>)", Expected {1, 1, 'A', white, 26}},
        // A style that is not all ASCII is not read at all.
        {"<div id=\"R01C01\" style=\"color:green;\xE9\">A</div>", Expected {1, 1, 'A', white, 26}},
    });
}

TEST_F(HTMLPage, SizesArePixelsPlusThree)
{
    // Sizes from 9 to 99 pixels map to pixels plus three, so 9 gives 12 and 99 gives 102. The
    // cases that fall back to 26 are 0px, 100px, pt units, a missing number and a missing
    // semicolon. The 23px case also gives 26, so it cannot be told apart from the default.
    runCases({
        {R"(<div id="R02C03" style="font-size:23px;">A</div>)", Expected {2, 3, 'A', white, 26}},
        {R"(<div id="R02C03" style="font-size:9PX;">A</div>)", Expected {2, 3, 'A', white, 12}},
        {R"(<div id="R02C03" style="font-size:99px;">A</div>)", Expected {2, 3, 'A', white, 102}},
        {R"(<div id="R02C03" style="font-size:17pt;">A</div>)", Expected {2, 3, 'A', white, 26}},
        {R"(<div id="R02C03" style="font-size:0px;">A</div>)", Expected {2, 3, 'A', white, 26}},
        {R"(<div id="R02C03" style="font-size:17px">A</div>)", Expected {2, 3, 'A', white, 26}},
        {R"(<div id="R02C03" style="font-size:100px;">A</div>)", Expected {2, 3, 'A', white, 26}},
        {R"(<div id="R02C03" style="font-size:px;">A</div>)", Expected {2, 3, 'A', white, 26}},
    });
}

TEST_F(HTMLPage, CellIdsMustNameACellOnTheScreen)
{
    // The id must be R or r, two digits, C or c, then two digits, naming row 0..13 and column
    // 0..23. Only a top-level div with an id attribute counts, and tag names may be upper case.
    runCases({
        {R"(<div id="R13C23">A</div>)", Expected {13, 23, 'A', white, 26}},
        {R"(<DIV ID="r13c00" STYLE="color:yellow;">A</DIV>)",
            Expected {13, 0, 'A', 0xFFFF00FF, 26}},
        {R"(<div id="R14C00">A</div>)", std::nullopt},
        {R"(<div id="R16C00">A</div>)", std::nullopt},
        {R"(<div id="R00C24">A</div>)", std::nullopt},
        {R"(<div id="R99C99">A</div>)", std::nullopt},
        {R"(<div id="R5C10">A</div>)", std::nullopt},
        {R"(<div id="R05C100">A</div>)", std::nullopt},
        {R"(<div id="R05X10">A</div>)", std::nullopt},
        {R"(<div id="R0aC10">A</div>)", std::nullopt},
        {R"(<div id="R-1C10">A</div>)", std::nullopt},
        {"<div id=\"R05C1\xB9\">A</div>", std::nullopt},
        {R"(<div name="R05C10">A</div>)", std::nullopt},
        {R"(<span id="R05C10">A</span>)", std::nullopt},
        {R"(<p><div id="R05C10">A</div></p>)", std::nullopt},
    });
}

TEST_F(HTMLPage, CellTextsAreOneLatin1Character)
{
    // A cell takes exactly one character after the mapping. Two characters, none, or an unmapped
    // numeric entity give a space while the colour still applies. Surrounding newlines, spaces and
    // the "\r;" pair are dropped.
    runCases({
        {R"(<div id="R03C04">&deg;</div>)", Expected {3, 4, '\xA1', white, 26}},
        {R"(<div id="R03C04" style="color:green;">&nbsp;</div>)",
            Expected {3, 4, ' ', 0x00FF00FF, 26}},
        {R"(<div id="R03C04">&#9744;</div>)", Expected {3, 4, '_', white, 26}},
        {R"(<div id="R03C04"><</div>)", Expected {3, 4, '<', white, 26}},
        {R"(<div id="R03C04">></div>)", Expected {3, 4, '>', white, 26}},
        {R"(<div id="R03C04">&amp;</div>)", Expected {3, 4, '&', white, 26}},
        {"<div id=\"R03C04\">\xE9</div>", Expected {3, 4, '\xE9', white, 26}},
        {"<div id=\"R03C04\">\n  B\r;\n</div>", Expected {3, 4, 'B', white, 26}},
        {R"(<div id="R03C04" style="color:green;">AB</div>)", Expected {3, 4, ' ', 0x00FF00FF, 26}},
        {R"(<div id="R03C04" style="color:green;"></div>)", Expected {3, 4, ' ', 0x00FF00FF, 26}},
        {R"(<div id="R03C04" style="color:green;">&#9731;</div>)",
            Expected {3, 4, ' ', 0x00FF00FF, 26}},
    });
}

TEST_F(HTMLPage, AWholePageReplacesTheLastOne)
{
    // The first page is applied only so that the second must erase it.
    ASSERT_TRUE(apply(R"(<div id="R00C00">X</div><div id="R13C23">Y</div>)"));
    ASSERT_TRUE(apply("<div id=\"R00C00\">L</div>\n"
                      "<div id=\"R00C01\" style=\"color:yellow;\">&lt;</div>\n"
                      "<div id=\"R00C01\">M</div>\n"
                      "<div id=\"R16C00\">?</div>\n"
                      "<div id=\"R01C00\">></div><div id=\"R01C01\"><</div>"));
    EXPECT_EQ(screen.textAtRow(0)->left(3), QStringLiteral("LM "));
    EXPECT_EQ(screen.textAtRow(1)->left(3), QStringLiteral(">< "));
    EXPECT_EQ(screen.screen().matrix[0][1].colour, 0xFFFF00FFu) << "a later div keeps the colour";
    EXPECT_EQ(screen.characterAt(13, 23), ' ') << "nothing of the last page survives";
}

TEST_F(HTMLPage, ABrokenPageLeavesTheScreenBlank)
{
    // The pages are an unclosed div, a duplicate attribute, an unquoted value, an unknown entity,
    // an XML declaration and a stray closing tag. Each must return false and leave the filled
    // screen cleared.
    for (const char *page : {
             R"(<div id="R00C00">A</div><div id="R00C01">B)",
             R"(<div id="R00C00" id="R00C01">A</div>)",
             R"(<div id=R00C00>A</div>)",
             R"(<div id="R00C00">&copy;</div>)",
             R"(<?xml version="1.0"?><div id="R00C00">A</div>)",
             R"(</html><html><div id="R00C00">A</div>)",
         }) {
        screen.fillScreen();
        EXPECT_FALSE(apply(page)) << page;
        expectScreen(screen, std::nullopt, page);
    }
    screen.fillScreen();
    // An empty page is accepted and still clears the screen.
    EXPECT_TRUE(apply(""));
    expectScreen(screen, std::nullopt, "an empty page");
}

// The page is rewritten in one pass; it must come out as replacing each text in turn would.
TEST(HTMLPageDocument, OnePassMatchesTheReplacementsInTurn)
{
    // The reference applies the replacements one after another to the Latin-1 text, with the "<<"
    // and ">>" rewrites first, then wraps the result as UTF-8 between "<html>\n" and "</html>".
    const auto inTurn = [](const QByteArray &page) {
        QString text = QString::fromLatin1(page);
        text.replace(QLatin1String("<<"), QLatin1String("&lt;<"));
        text.replace(QLatin1String(">>"), QLatin1String(">&gt;"));
        text.replace(QLatin1String("&#9744;"), QLatin1String("_"));
        text.replace(QLatin1String("&deg;"), QString(QChar(0xA1)));
        text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
        text.replace(QLatin1String("\r;"), QString());
        return QByteArray("<html>\n") + text.toUtf8() + "</html>";
    };
    // The fragments are short so that random joins build whole entities, "\r;" pairs and doubled
    // angle brackets across fragment boundaries.
    const char *const pieces[] = {"<", ">", "&", "#9744;", "deg;", "nbsp;", "\r", ";", "d", "#",
        "\xE9", "\xB0", "a", "&deg;", "&nbsp;", "&#9744;", "<<", ">>"};
    // The fixed seed makes any failing page repeat on every run.
    std::mt19937 random(2425);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int i = 0; i < 5000; ++i) {
        QByteArray page;
        for (int n = length(random); n > 0; --n)
            page += pieces[piece(random)];
        // Percent-encoding prints the failing page readably despite control and non-ASCII bytes.
        ASSERT_EQ(twrcdu_html_page_document(page), inTurn(page))
            << page.toPercentEncoding().constData();
    }
}
