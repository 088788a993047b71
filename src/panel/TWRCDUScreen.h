#pragma once

#include "panel/TWRCDUScreenPainter.h"
#include "panel/twmp_fmc_screen.h"
#include "ui/UIView.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <optional>
#include <span>

// The screen's upper case: ASCII letters only, every other Mac OS Roman byte as it is.
constexpr char twrcdu_upper_case(char chr)
{
    return chr >= 'a' && chr <= 'z' ? char(chr - 'a' + 'A') : chr;
}

// The CDU's character screen: the fixed cell matrix, the operations that change it and its
// drawing. Rows and columns count from 0 at the top left; rows or columns outside the counts
// in use are ignored. The changes of one event-loop pass lead to at most one redraw, and
// none when the cells end up as they were last drawn.
class TWRCDUScreen : public UIView {
    Q_OBJECT

public:
    static constexpr uint8_t normalFontSize = 26;
    static constexpr uint32_t clearedColour = 0xFFFFFFFF;

    // 14 rows of 25 columns, cleared, on a transparent background.
    explicit TWRCDUScreen(const QRectF &frame = {}, QWidget *parent = nullptr);

    const twmp_fmc_screen_s &screen() const { return m_screen; }

    // The counts are kept within the matrix (1 to 16 rows, 1 to 30 columns); setting them
    // neither clears nor redraws.
    qint64 numberOfRows() const { return m_rows; }
    void setNumberOfRows(qint64 rows);
    qint64 numberOfCols() const { return m_cols; }
    void setNumberOfCols(qint64 cols);

    // Every cell in use becomes a white blank of the normal size.
    void clearScreen();
    // The cleared screen with every cell in use holding "#", as a test pattern.
    void fillScreen();

    // Only an RGB colour (Qt's Rgb or ExtendedRgb model, the four components red, green,
    // blue and alpha) colours the row; a colour of another model, or an invalid one, changes
    // nothing.
    void setLineColour(qint64 row, const QColor &colour);
    // Stores the code as given, 0 included.
    void setLineFontSize(qint64 row, uint8_t size);
    // Writes a NUL-terminated string from column 0; the rest of the row keeps its characters.
    void setLeftLine(qint64 row, const char *text);
    // Writes a NUL-terminated string ending in the last column; a longer one keeps its tail.
    void setRightLine(qint64 row, const char *text);
    void clearLine(qint64 row);
    // ASCII letters only.
    void setLineToUpperCase(qint64 row);
    void replaceOccurrencesInLine(qint64 row, char of, char by);

    // A size code of 0 is stored as 26.
    void setFontSize(uint8_t size, uint8_t row, uint8_t col);
    void setFontColour(uint32_t colour, uint8_t row, uint8_t col);
    // A character of 0 is stored as a blank.
    void setCharacter(char chr, uint8_t row, uint8_t col);
    // 0 outside the counts.
    char characterAt(uint8_t row, uint8_t col) const;
    // The row's characters decoded from Mac OS Roman, up to a cell holding 0; none outside.
    std::optional<QString> textAtRow(uint8_t row) const;

    // The backlight, 0 to 1: the characters are drawn that much opaque over the dark glass.
    double brightness() const { return m_brightness; }
    void setBrightness(double brightness);

signals:
    // The cells differ from those of the last pass, for whoever copies them elsewhere.
    void cellsUpdated();

protected:
    void drawRect(const QRectF &dirty) override;

private:
    bool hasRow(qint64 row) const { return row >= 0 && row < m_rows; }
    bool hasCell(uint8_t row, uint8_t col) const { return row < m_rows && col < m_cols; }
    // The cells in use of a row inside the range.
    std::span<twmp_fmc_screen_c_s> cellsOfRow(qint64 row);
    // Maps every character of a row inside the range and redraws.
    template<class Map> void replaceLine(qint64 row, Map map);
    // Asks for a redraw once the writes of this event-loop pass are done, and only when the
    // cells differ from those last drawn: pages are rewritten in place ten times a second
    // (a line is blanked, then written again) with mostly the same text. At most one redraw
    // per display frame: the datagrams of one simulator frame arrive in several passes, and
    // drawing each would cost time and show half-written pages.
    void cellsChanged();
    void redrawIfChanged();
    int frameIntervalMs() const;

    twmp_fmc_screen_s m_screen {};
    twmp_fmc_screen_s m_drawnScreen {};
    bool m_redrawPending = false;
    double m_brightness = 1.0;
    QElapsedTimer m_sinceRedraw;
    QTimer m_nextFrame;
    qint64 m_rows = 14;
    qint64 m_cols = 25;
    TWRCDUScreenPainter m_painter;
};
