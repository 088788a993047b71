/*
 * Keeps the CDU cell matrix, changes it through bounds-checked row and cell writes, and paints it
 * through the screen painter. Writes call cellsChanged, which queues one redrawIfChanged per
 * event-loop pass. That call holds back until a display frame has passed since the last redraw. It
 * then repaints and emits cellsUpdated only if the matrix differs from the copy last drawn.
 */
#include "panel/TWRCDUScreen.h"

#include "core/TWMacRoman.h"
#include "panel/TWRCDUCellColour.h"

#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstring>

namespace {

uint32_t packedColour(const QColor &colour)
{
    // Components are scaled to 0-255 and truncated, in whole numbers from the 16 bits QColor
    // holds (an extended colour is brought inside first), so a colour made from bytes packs
    // back to the same bytes, which float arithmetic does not promise.
    const QRgba64 rgba = colour.rgba64();
    // A byte b is held as b × 257, and b × 257 × 255 / 65535 is exactly b: for example, 0x80 is
    // held as 32896 and packs back to 128.
    const auto byteOf
        = [](quint16 component) { return uint8_t(uint32_t(component) * 255 / 65535); };
    return twrcdu_pack_cell_colour(
        byteOf(rgba.red()), byteOf(rgba.green()), byteOf(rgba.blue()), byteOf(rgba.alpha()));
}

// Only colours held as red, green, blue and alpha (four components) colour a line; Qt keeps a
// colour in the model it was made in, and converting to it leaves such a colour unchanged.
bool isRgbModel(const QColor &colour)
{
    return colour.isValid() && (colour == colour.toRgb() || colour == colour.toExtendedRgb());
}

} // namespace

TWRCDUScreen::TWRCDUScreen(const QRectF &frame, QWidget *parent)
    : UIView(frame, parent)
{
    setBackgroundColor(Qt::transparent);
    // The timer is single-shot and precise, so it fires once, close to the end of the wait that
    // redrawIfChanged computes.
    m_nextFrame.setSingleShot(true);
    m_nextFrame.setTimerType(Qt::PreciseTimer);
    connect(&m_nextFrame, &QTimer::timeout, this, &TWRCDUScreen::redrawIfChanged);
    clearScreen();
}

void TWRCDUScreen::setNumberOfRows(qint64 rows)
{
    m_rows = std::clamp<qint64>(rows, 1, twmp_fmc_screen_max_rows);
}

void TWRCDUScreen::setNumberOfCols(qint64 cols)
{
    m_cols = std::clamp<qint64>(cols, 1, twmp_fmc_screen_max_cols);
}

std::span<twmp_fmc_screen_c_s> TWRCDUScreen::cellsOfRow(qint64 row)
{
    // The matrix row is indexed unchecked, so callers must keep row inside the counts before
    // calling.
    return {m_screen.matrix[row], static_cast<std::size_t>(m_cols)};
}

void TWRCDUScreen::clearScreen()
{
    for (qint64 row = 0; row < m_rows; ++row) {
        uint8_t col = 0;
        for (twmp_fmc_screen_c_s &cell : cellsOfRow(row))
            cell = {static_cast<uint8_t>(row), col++, normalFontSize, ' ', clearedColour};
    }
    cellsChanged();
}

void TWRCDUScreen::fillScreen()
{
    clearScreen();
    // The '#' writes come after clearScreen has already queued its redraw, and they still show,
    // because that redraw runs in a later pass and compares the cells then.
    for (qint64 row = 0; row < m_rows; ++row) {
        for (twmp_fmc_screen_c_s &cell : cellsOfRow(row))
            cell.chr = '#';
    }
}

void TWRCDUScreen::setLineColour(qint64 row, const QColor &colour)
{
    if (!hasRow(row))
        return;
    // A colour outside the RGB models leaves the cells alone, but cellsChanged still runs; the
    // queued redraw then finds nothing new and skips.
    if (isRgbModel(colour)) {
        const uint32_t packed = packedColour(colour);
        for (twmp_fmc_screen_c_s &cell : cellsOfRow(row))
            cell.colour = packed;
    }
    cellsChanged();
}

void TWRCDUScreen::setLineFontSize(qint64 row, uint8_t size)
{
    if (!hasRow(row))
        return;
    for (twmp_fmc_screen_c_s &cell : cellsOfRow(row))
        cell.fsize = size;
    cellsChanged();
}

void TWRCDUScreen::setLeftLine(qint64 row, const char *text)
{
    if (!hasRow(row) || !text)
        return;
    const auto cells = cellsOfRow(row);
    // strnlen stops at the row width, so a long string is cut to its first m_cols bytes and read
    // no further.
    const std::size_t length = strnlen(text, cells.size());
    for (std::size_t index = 0; index < length; ++index)
        cells[index].chr = text[index];
    cellsChanged();
}

void TWRCDUScreen::setRightLine(qint64 row, const char *text)
{
    if (!hasRow(row) || !text)
        return;
    const auto cells = cellsOfRow(row);
    // With 25 columns and a 30-byte string, written is 25 and the tail starts at byte 5, filling
    // columns 0 to 24; a 3-byte string fills columns 22 to 24.
    const std::size_t length = std::strlen(text);
    const std::size_t written = std::min(length, cells.size());
    const char *tail = text + (length - written);
    for (std::size_t index = 0; index < written; ++index)
        cells[cells.size() - written + index].chr = tail[index];
    cellsChanged();
}

template<class Map> void TWRCDUScreen::replaceLine(qint64 row, Map map)
{
    if (!hasRow(row))
        return;
    for (twmp_fmc_screen_c_s &cell : cellsOfRow(row))
        cell.chr = map(cell.chr);
    cellsChanged();
}

void TWRCDUScreen::clearLine(qint64 row)
{
    replaceLine(row, [](char) { return ' '; });
}

void TWRCDUScreen::setLineToUpperCase(qint64 row)
{
    replaceLine(row, twrcdu_upper_case);
}

void TWRCDUScreen::replaceOccurrencesInLine(qint64 row, char of, char by)
{
    replaceLine(row, [of, by](char chr) { return chr == of ? by : chr; });
}

void TWRCDUScreen::setFontSize(uint8_t size, uint8_t row, uint8_t col)
{
    if (!hasCell(row, col))
        return;
    m_screen.matrix[row][col].fsize = size == 0 ? normalFontSize : size;
    cellsChanged();
}

void TWRCDUScreen::setFontColour(uint32_t colour, uint8_t row, uint8_t col)
{
    if (!hasCell(row, col))
        return;
    m_screen.matrix[row][col].colour = colour;
    cellsChanged();
}

void TWRCDUScreen::setCharacter(char chr, uint8_t row, uint8_t col)
{
    if (!hasCell(row, col))
        return;
    m_screen.matrix[row][col].chr = chr == 0 ? ' ' : chr;
    cellsChanged();
}

void TWRCDUScreen::cellsChanged()
{
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    // The queued call runs only after the current event handler returns, so every write of this
    // pass lands before the compare; m_redrawPending keeps it to one queued call.
    QMetaObject::invokeMethod(this, &TWRCDUScreen::redrawIfChanged, Qt::QueuedConnection);
}

void TWRCDUScreen::redrawIfChanged()
{
    m_redrawPending = false;
    if (m_nextFrame.isActive())
        return; // the redraw of the next frame is already booked
    // At 60 Hz the interval is 16 ms, so 10 ms after the last redraw the wait is 6 and the timer
    // takes over; a timer never started, before any redraw, means no wait.
    const qint64 wait = m_sinceRedraw.isValid() ? frameIntervalMs() - m_sinceRedraw.elapsed() : 0;
    if (wait > 0) {
        m_nextFrame.start(int(wait));
        return;
    }
    if (std::memcmp(&m_drawnScreen, &m_screen, sizeof m_screen) == 0)
        return;
    m_drawnScreen = m_screen;
    // The clock is restarted only on a real repaint, so frames are spaced from the last actual
    // drawing.
    m_sinceRedraw.start();
    update();
    emit cellsUpdated();
}

int TWRCDUScreen::frameIntervalMs() const
{
    constexpr qreal usualRefreshRate = 60.0;
    const QScreen *display = QWidget::screen();
    // A missing screen or a rate below 1 falls back to 60 Hz; at 240 Hz the interval is int(4.17)
    // = 4 ms, and the max keeps it at least 1 ms.
    const qreal rate
        = display && display->refreshRate() >= 1.0 ? display->refreshRate() : usualRefreshRate;
    return std::max(1, int(1000.0 / rate));
}

char TWRCDUScreen::characterAt(uint8_t row, uint8_t col) const
{
    return hasCell(row, col) ? m_screen.matrix[row][col].chr : 0;
}

std::optional<QString> TWRCDUScreen::textAtRow(uint8_t row) const
{
    if (!hasRow(row))
        return std::nullopt;
    char bytes[twmp_fmc_screen_max_cols];
    for (qint64 col = 0; col < m_cols; ++col)
        bytes[col] = m_screen.matrix[row][col].chr;
    return twapp_mac_roman_string(bytes, m_cols);
}

void TWRCDUScreen::setBrightness(double brightness)
{
    if (brightness == m_brightness)
        return;
    m_brightness = brightness;
    update();
}

void TWRCDUScreen::drawRect(const QRectF &dirty)
{
    UIView::drawRect(dirty);
    QPainter &painter = *twapp_current_context();
    // Opacity scales every glyph the painter draws afterwards, which is how brightness dims the
    // characters.
    painter.setOpacity(m_brightness);
    m_painter.draw(painter, m_screen, int(m_rows), int(m_cols), bounds().size());
}
