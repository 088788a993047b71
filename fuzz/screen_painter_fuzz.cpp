// Feeds arbitrary bytes, as screen cells (row, column, size code, character, colour) with the
// screen's size and pixel density, through the screen painter on the offscreen platform.
#include "panel/TWRCDUScreenPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t cellBytes = 8;

// One painter for every input, as a screen keeps its painter: its cache lives across draws.
TWRCDUScreenPainter *screenPainter;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the font caches then stay reachable at exit rather than being torn down
    // after the thread storage that holds them, which the leak check would take for leaks.
    new QGuiApplication(*argc, *argv);
    screenPainter = new TWRCDUScreenPainter;
    return 0;
}

// Byte 0: rows in use (1 to 16); byte 1: columns (1 to 30); byte 2: pixel density 1 or 2. Then
// eight bytes a cell: row and column (any byte; those outside the matrix are skipped, as the
// screen refuses them), size code, character and colour as on the bus.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const int rows = data[0] % twmp_fmc_screen_max_rows + 1;
    const int cols = data[1] % twmp_fmc_screen_max_cols + 1;
    const qreal density = data[2] % 2 + 1;
    twmp_fmc_screen_s screen {};
    for (std::size_t at = 3; at + cellBytes <= size; at += cellBytes) {
        const std::uint8_t row = data[at];
        const std::uint8_t col = data[at + 1];
        if (row >= twmp_fmc_screen_max_rows || col >= twmp_fmc_screen_max_cols)
            continue;
        twmp_fmc_screen_c_s &cell = screen.matrix[row][col];
        cell.fsize = data[at + 2];
        cell.chr = static_cast<char>(data[at + 3]);
        std::memcpy(&cell.colour, data + at + 4, sizeof cell.colour);
    }
    QImage canvas(QSize(321, 294) * density, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(density);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    screenPainter->draw(painter, screen, rows, cols, QSizeF(321.0, 294.0));
    painter.end();
    // No glyph alone is near the bound, so the bound holds after every draw.
    if (screenPainter->spriteCache().bytes() > screenPainter->spriteCache().byteLimit())
        std::abort();
    return 0;
}
