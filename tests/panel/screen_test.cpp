#include "panel/TWAPPColour.h"
#include "panel/TWRCDUScreen.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Byte-wise over the whole matrix, so a change to any field of any cell, in use or not, counts as
// a difference.
bool sameCells(const twmp_fmc_screen_s &a, const twmp_fmc_screen_s &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string rowText(const TWRCDUScreen &screen, uint8_t row)
{
    return screen.textAtRow(row).value_or(QStringLiteral("<none>")).toStdString();
}

class ScreenTest : public ::testing::Test {
protected:
    // A 24-column screen, as most aircraft panels have.
    ScreenTest()
    {
        screen.setNumberOfCols(24);
        // Columns 0 to 23 become white blanks; column 24 keeps the blank the default 25-column
        // screen gave it, which FillScreenCoversOnlyTheCellsInUse reads.
        screen.clearScreen();
    }
    TWRCDUScreen screen {QRectF(0, 0, 321, 294)};
};

} // namespace

TEST_F(ScreenTest, ANewScreenIsFourteenRowsOfTwentyFiveWhiteBlanks)
{
    // Default-constructed, unlike the fixture's screen, so this checks the 14 x 25 layout the
    // constructor sets up itself.
    const TWRCDUScreen fresh;
    EXPECT_EQ(fresh.numberOfRows(), 14);
    EXPECT_EQ(fresh.numberOfCols(), 25);
    for (int row = 0; row < twmp_fmc_screen_max_rows; ++row) {
        for (int col = 0; col < twmp_fmc_screen_max_cols; ++col) {
            const twmp_fmc_screen_c_s &cell = fresh.screen().matrix[row][col];
            // Cells outside the 14 x 25 area stay zero-filled: colour 0 and character 0.
            if (row < 14 && col < 25) {
                EXPECT_EQ(cell.row, row);
                EXPECT_EQ(cell.col, col);
                EXPECT_EQ(cell.fsize, 26);
                EXPECT_EQ(cell.chr, ' ');
                EXPECT_EQ(cell.colour, 0xFFFFFFFFu);
            } else {
                EXPECT_EQ(cell.colour, 0u) << row << "," << col;
                EXPECT_EQ(cell.chr, 0);
            }
        }
    }
}

TEST_F(ScreenTest, WideningKeepsTheNewColumnsInvisibleUntilCleared)
{
    // Columns 25 to 29 still hold colour 0 after widening, so a character written there has no
    // visible colour until clearScreen makes them white blanks.
    screen.setNumberOfCols(30);
    screen.setCharacter('A', 0, 27);
    EXPECT_EQ(screen.characterAt(0, 27), 'A');
    EXPECT_EQ(screen.screen().matrix[0][27].colour, 0u);
    screen.clearScreen();
    EXPECT_EQ(screen.screen().matrix[0][27].colour, 0xFFFFFFFFu);
    EXPECT_EQ(screen.characterAt(0, 27), ' ');
}

TEST_F(ScreenTest, CountsStayInsideTheMatrix)
{
    // Each case sets both counts: rows clamp to 1..16 and columns to 1..30. For example, 17 gives
    // 16 rows but 17 columns, and -5 or 0 give 1.
    const struct {
        qint64 requested;
        qint64 rows;
        qint64 cols;
    } cases[] = {{-5, 1, 1}, {0, 1, 1}, {1, 1, 1}, {15, 15, 15}, {16, 16, 16}, {17, 16, 17},
        {30, 16, 30}, {31, 16, 30}, {INT64_MAX, 16, 30}};
    for (const auto &c : cases) {
        screen.setNumberOfRows(c.requested);
        screen.setNumberOfCols(c.requested);
        EXPECT_EQ(screen.numberOfRows(), c.rows) << c.requested;
        EXPECT_EQ(screen.numberOfCols(), c.cols) << c.requested;
    }
    // Nothing reaches past the matrix, even through the largest counts.
    screen.clearScreen();
    // Row 15 and column 29 are the last cells of the 16 x 30 matrix, so a right-aligned "END" ends
    // there with 'D'.
    screen.setRightLine(15, "END");
    EXPECT_EQ(screen.characterAt(15, 29), 'D');
}

TEST_F(ScreenTest, OutOfRangeRowsAndCellsChangeNothing)
{
    // Filling first gives the saved copy characters that any stray edit or clear would change.
    screen.fillScreen();
    const twmp_fmc_screen_s before = screen.screen();
    const std::function<void(qint64)> lineOperations[] = {
        [&](qint64 row) { screen.setLineColour(row, Qt::red); },
        [&](qint64 row) { screen.setLineFontSize(row, 10); },
        [&](qint64 row) { screen.setLeftLine(row, "LEFT"); },
        [&](qint64 row) { screen.setRightLine(row, "RIGHT"); },
        [&](qint64 row) { screen.clearLine(row); },
        [&](qint64 row) { screen.setLineToUpperCase(row); },
        [&](qint64 row) { screen.replaceOccurrencesInLine(row, '#', 'X'); },
    };
    // Covers rows just past the 14 in use and past the 16-row matrix, plus both qint64 extremes;
    // INT64_MIN's low byte is 0, a valid row if the value were narrowed.
    for (const qint64 row :
        {qint64(-1), qint64(14), qint64(16), qint64(INT64_MIN), qint64(INT64_MAX)}) {
        for (const auto &operation : lineOperations)
            operation(row);
    }
    const struct {
        uint8_t row;
        uint8_t col;
    } cells[] = {{14, 0}, {0, 24}, {16, 30}, {255, 255}};
    // (0, 24) is out of range here because the fixture uses 24 columns, even though the matrix has
    // a column 24; characterAt reports 0 for every out-of-range cell.
    for (const auto &c : cells) {
        screen.setFontSize(10, c.row, c.col);
        screen.setFontColour(0xFF0000FF, c.row, c.col);
        screen.setCharacter('X', c.row, c.col);
        EXPECT_EQ(screen.characterAt(c.row, c.col), 0);
    }
    EXPECT_TRUE(sameCells(screen.screen(), before));
    // Past the rows in use, textAtRow gives no value rather than an empty string.
    EXPECT_FALSE(screen.textAtRow(14).has_value());
    EXPECT_FALSE(screen.textAtRow(255).has_value());
}

TEST_F(ScreenTest, LeftAndRightLinesKeepTheRestOfTheRow)
{
    // Each case writes a base from column 0, then the text. Left text overwrites from column 0 and
    // right text ends at column 23. Text longer than 24 keeps its head on the left and its tail on
    // the right, and empty text changes nothing.
    const struct {
        const char *base;
        bool right;
        const char *text;
        const char *expected;
    } cases[] = {
        {"XXXX", false, "AB", "ABXX                    "},
        {"", false, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWX"},
        {"", true, "ABC", "                     ABC"},
        {"", true, "123456789012345678901234567890", "789012345678901234567890"},
        {"XXXX", true, "", "XXXX                    "},
        {"XXXX", false, "", "XXXX                    "},
    };
    for (const auto &c : cases) {
        screen.clearScreen();
        screen.setLeftLine(3, c.base);
        if (c.right)
            screen.setRightLine(3, c.text);
        else
            screen.setLeftLine(3, c.text);
        EXPECT_EQ(rowText(screen, 3), c.expected) << c.text;
        // Column 24 lies outside the 24 in use, so it reads as 0 however long the text.
        EXPECT_EQ(screen.characterAt(3, 24), 0) << "column past the row";
    }
    // Null text on either side leaves the row as the last case left it.
    screen.setLeftLine(3, nullptr);
    screen.setRightLine(3, nullptr);
    EXPECT_EQ(rowText(screen, 3), "XXXX                    ");
}

TEST_F(ScreenTest, RowEditsTouchOnlyCharacters)
{
    // A colour and a size are set on two cells first, to show below that upper-casing, replacing
    // and clearing leave them alone.
    screen.setFontColour(0x00FF00FF, 2, 0);
    screen.setFontSize(20, 2, 1);
    screen.setLeftLine(2, "abc\x8Ez#");
    screen.setLineToUpperCase(2);
    // Only ASCII letters change: byte 0x8E stays as it was and reads back as é under Mac Roman.
    EXPECT_EQ(rowText(screen, 2), "ABC\u00E9Z#                  ");
    screen.replaceOccurrencesInLine(2, '#', '*');
    EXPECT_EQ(screen.characterAt(2, 5), '*');
    screen.clearLine(2);
    EXPECT_EQ(rowText(screen, 2), std::string(24, ' '));
    EXPECT_EQ(screen.screen().matrix[2][0].colour, 0x00FF00FFu);
    EXPECT_EQ(screen.screen().matrix[2][1].fsize, 20);
}

TEST_F(ScreenTest, ZeroSizesAndCharactersAreStoredAsTheTableSays)
{
    // Code 0 given to one cell is stored as 26, while the same code given to a whole row is stored
    // as given; character 0 is stored as a blank.
    screen.setFontSize(0, 1, 1);
    EXPECT_EQ(screen.screen().matrix[1][1].fsize, 26);
    screen.setLineFontSize(1, 0);
    EXPECT_EQ(screen.screen().matrix[1][1].fsize, 0);
    screen.setCharacter(0, 1, 2);
    EXPECT_EQ(screen.characterAt(1, 2), ' ');
}

TEST_F(ScreenTest, TextOfARowEndsAtAZeroAndIsMacRoman)
{
    // The string is split so the compiler reads \xA1 as one escape instead of taking the following
    // C as another hex digit.
    screen.setLeftLine(0,
        "12\xA1"
        "C");
    EXPECT_EQ(screen.textAtRow(0).value().left(5), QString::fromUtf8("12°C "));
    screen.setNumberOfCols(30);
    // Columns 25 on were never cleared: they hold 0, which ends the text.
    EXPECT_EQ(screen.textAtRow(0).value().size(), 25);
}

TEST_F(ScreenTest, LineColourTakesOnlyRgbColours)
{
    // Only RGB-spec colours are taken: components clamp to 0..1 and pack as red, green, blue and
    // alpha bytes, so 0.8 alpha gives 0xCC. HSV, CMYK and invalid colours leave the cell's
    // previous value.
    const struct {
        QColor colour;
        uint32_t expected;
    } cases[] = {
        {QColor::fromRgbF(0.9f, 0.9f, 0.5f, 1.0f), 0xE5E57FFF},
        {QColor::fromRgbF(1.0f, 0.7490196f, 0.0f, 1.0f), 0xFFBF00FF},
        {QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.8f), 0x333333CC},
        {QColor::fromRgbF(1.5f, -0.5f, 0.0f, 1.0f), 0xFF0000FF},
        {QColor::fromHsvF(0.5f, 1.0f, 1.0f), 0x33333333},
        {QColor::fromCmykF(0.0f, 0.0f, 0.0f, 0.5f), 0x33333333},
        {QColor(), 0x33333333},
    };
    for (const auto &c : cases) {
        // Reset before each case, so an ignored colour shows up as this marker value.
        screen.setFontColour(0x33333333, 4, 0);
        screen.setLineColour(4, c.colour);
        EXPECT_EQ(screen.screen().matrix[4][0].colour, c.expected) << c.colour.name().toStdString();
    }
}

TEST_F(ScreenTest, PaletteColoursPackAsTheirComponentsTruncateToBytes)
{
    // Each component x 255, truncated: 0.1333333 gives 33 (0x21), not the 34 that rounding
    // through QColor's 16 bits would make of it.
    const struct {
        const char *name;
        QColor colour;
        uint32_t packed;
    } palette[] = {
        {"background", TWAPPColour::backgroundColour(), 0x212220FF},
        {"white", TWAPPColour::whiteColour(), 0xFFFFFFFF},
        {"border white", TWAPPColour::borderWhiteColour(), 0xE5E5E5E5},
        {"light blue", TWAPPColour::lightBlueColour(), 0xCCE5FFFF},
        {"cyan", TWAPPColour::cyanColour(), 0x87E2E2FF},
        {"orange", TWAPPColour::orangeColour(), 0xFFD65EFF},
        {"yellow", TWAPPColour::yellowColour(), 0xE5E57FFF},
        {"light brown", TWAPPColour::lightBrown(), 0x7F6633FF},
        {"amber", TWAPPColour::amberColour(), 0xFFBE00FF},
        {"sky blue", TWAPPColour::skyBlue(), 0x326182FF},
        {"dark green", TWAPPColour::darkGreen(), 0x54AF8CFF},
        {"button on", TWAPPColour::buttonOnColour(), 0x4C6699FF},
        {"button arm", TWAPPColour::buttonArmColour(), 0xB29900FF},
        {"button off", TWAPPColour::buttonOffColour(), 0x595959FF},
        {"button disabled", TWAPPColour::buttonDisabledColour(), 0x333333CC},
    };
    for (const auto &entry : palette) {
        screen.setLineColour(2, entry.colour);
        // Column 23 is the last one in use, which shows that setLineColour reaches the end of the
        // row.
        EXPECT_EQ(screen.screen().matrix[2][23].colour, entry.packed) << entry.name;
    }
}

TEST_F(ScreenTest, FillScreenCoversOnlyTheCellsInUse)
{
    screen.fillScreen();
    // Row 13 is the last row in use. Column 24 and row 14 lie outside the 14 x 24 area and keep
    // their earlier values: a blank from the default screen and 0 from the unused matrix.
    EXPECT_EQ(rowText(screen, 13), std::string(24, '#'));
    EXPECT_EQ(screen.screen().matrix[13][24].chr, ' ');
    EXPECT_EQ(screen.screen().matrix[14][0].chr, 0);
}

namespace {

// Counts the paints of a screen and notes the top-left character each one drew.
class PaintCounter : public QObject {
public:
    int paints = 0;
    char lastPainted = 0;

protected:
    // Returning false lets the paint still reach the screen; the cast holds because the filter is
    // installed only on a TWRCDUScreen.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // Read while the paint event is delivered, so it records the cell state that this
            // paint used.
            lastPainted = static_cast<TWRCDUScreen *>(object)->characterAt(0, 0);
        }
        return false;
    }
};

} // namespace

TEST_F(ScreenTest, RedrawsOnlyWhenAPassLeavesOtherCells)
{
    screen.setLeftLine(2, "ROUTE");
    screen.show();
    PaintCounter counter;
    screen.installEventFilter(&counter);
    // Redraws are held to one per display frame: a few frames' time lets a due one happen.
    const auto settle = [&] {
        counter.paints = 0;
        const QDeadlineTimer frames(100);
        while (!frames.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return counter.paints;
    };
    // Discards the paints caused by showing the widget.
    settle();

    // A page rewritten in place with the same text: blanked, then written again.
    screen.clearLine(2);
    screen.setLeftLine(2, "ROUTE");
    // Blanking and rewriting the same text in one pass leaves every cell as it was, so no paint
    // happens.
    EXPECT_EQ(settle(), 0);

    screen.setCharacter('X', 3, 0);
    screen.setFontSize(20, 3, 1);
    // Two changes made in the same pass give a single paint.
    EXPECT_EQ(settle(), 1);
}

TEST_F(ScreenTest, AStreamOfChangesRedrawsAtMostOncePerFrameAndEndsOnTheLastCells)
{
    screen.show();
    PaintCounter counter;
    screen.installEventFilter(&counter);
    // A change in every event-loop pass for 200 ms, as a flood of cell datagrams would bring.
    QElapsedTimer clock;
    clock.start();
    char chr = 'A';
    while (clock.elapsed() < 200) {
        screen.setCharacter(chr, 0, 0);
        chr = chr == 'Z' ? 'A' : char(chr + 1);
        QCoreApplication::processEvents();
    }
    const QDeadlineTimer lastFrame(100);
    while (!lastFrame.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // One frame per 16 ms over the whole elapsed time, plus 2 of slack: about 300 ms gives 300/16
    // + 2 = 20.
    const qint64 frames = clock.elapsed() / 16 + 2;
    // At least two paints show that redraws happen during the stream, not only after it ends.
    EXPECT_GE(counter.paints, 2);
    EXPECT_LE(counter.paints, frames);
    EXPECT_EQ(counter.lastPainted, screen.characterAt(0, 0)) << "the last change was drawn";
}
