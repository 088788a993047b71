// A full redraw of a 16 x 30 screen with mixed colours and sizes, drawn the screen's way and
// the naive way (one text draw per cell, font and colour set every time), into the same image.
#include "core/TWMacRoman.h"
#include "panel/TWRCDUCellColour.h"
#include "panel/TWRCDUScreenPainter.h"
#include "ui/TWFonts.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int rows = twmp_fmc_screen_max_rows;
constexpr int cols = twmp_fmc_screen_max_cols;
const QSizeF screenSize(321.0, 294.0);

// Every cell holds a character: titles and data lines in large type, labels in small type,
// a colour per row and a few cells of another colour inside rows.
twmp_fmc_screen_s busyScreen()
{
    const uint32_t colours[] = {0xFFFFFFFF, 0x87E3E3FF, 0x54B08CFF, 0xFFBF00FF, 0xFF00FFFF};
    const char text[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/.-<>\xA1[]";
    twmp_fmc_screen_s screen {};
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            twmp_fmc_screen_c_s &cell = screen.matrix[row][col];
            cell.row = uint8_t(row);
            cell.col = uint8_t(col);
            cell.fsize = row % 2 == 0 ? 26 : 20;
            cell.chr = text[(row * cols + col) % (sizeof text - 1)];
            cell.colour = colours[(row + (col % 7 == 0 ? 1 : 0)) % 5];
        }
    }
    return screen;
}

QImage canvas()
{
    QImage image(screenSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void drawScreen(benchmark::State &state)
{
    twmp_fmc_screen_s screen = busyScreen();
    QImage image = canvas();
    QPainter painter(&image);
    TWRCDUScreenPainter screenPainter;
    for (auto _ : state)
        screenPainter.draw(painter, screen, rows, cols, screenSize);
}
BENCHMARK(drawScreen);

void drawScreenNaively(benchmark::State &state)
{
    const twmp_fmc_screen_s screen = busyScreen();
    QImage image = canvas();
    QPainter painter(&image);
    const double cellWidth = screenSize.width() / cols;
    const double cellHeight = screenSize.height() / rows;
    for (auto _ : state) {
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < cols; ++col) {
                const twmp_fmc_screen_c_s &cell = screen.matrix[row][col];
                const int size = int(std::floor(cell.fsize * 0.75));
                painter.setFont(twapp_font(QStringLiteral("SourceCodePro-Light"), size));
                painter.setPen(twrcdu_cell_colour(cell.colour));
                const QString glyph(twapp_mac_roman_char(static_cast<unsigned char>(cell.chr)));
                painter.drawText(QPointF(col * cellWidth, (row + 1) * cellHeight - 5.0), glyph);
            }
        }
    }
}
BENCHMARK(drawScreenNaively);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    twapp_register_fonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
