// One full served CDU page (every cell of a 14 x 24 screen, each with a colour and a size)
// copied into the screen, against the redraw of the screen it makes; and the parse alone, the
// greater part of the copy.
#include "controller/TWRCDUHTMLPage.h"
#include "panel/TWRCDUScreen.h"
#include "panel/TWRCDUScreenPainter.h"
#include "ui/TWFonts.h"
#include "xml/TWXMLNode.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int rows = 14;
constexpr int cols = 24;
const QSizeF screenSize(321.0, 294.0);

// Every colour form and both sizes, the texts the replacements touch among the letters.
QByteArray fullPage()
{
    const char *const styles[] = {
        "color:green;font-size:23px;",
        "color:yellow;font-size:17px;",
        "color:#87e3e3;font-size:23px;",
        "color:rgb(255,191,0);font-size:17px;",
    };
    const char *const texts[] = {"A", "7", "&deg;", "&lt;", ">", "&#9744;", "/", "Z"};
    QByteArray page;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            page += QByteArray("<div id=\"R") + QByteArray::number(row).rightJustified(2, '0') + 'C'
                + QByteArray::number(col).rightJustified(2, '0') + "\" style=\""
                + styles[(row + col) % 4] + "\">" + texts[(row * cols + col) % 8] + "</div>\n";
        }
    }
    return page;
}

void screenOfP757(TWRCDUScreen &screen)
{
    screen.setNumberOfRows(rows);
    screen.setNumberOfCols(cols);
    screen.clearScreen();
}

void applyPage(benchmark::State &state)
{
    const QByteArray page = fullPage();
    TWRCDUScreen screen;
    screenOfP757(screen);
    for (auto _ : state)
        benchmark::DoNotOptimize(twrcdu_apply_html_page(page, screen));
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(applyPage);

void parsePage(benchmark::State &state)
{
    const QByteArray document = twrcdu_html_page_document(fullPage());
    for (auto _ : state)
        benchmark::DoNotOptimize(TWXMLNode::xmlTreeFromData(document));
}
BENCHMARK(parsePage);

void drawPage(benchmark::State &state)
{
    TWRCDUScreen screen;
    screenOfP757(screen);
    twrcdu_apply_html_page(fullPage(), screen);
    twmp_fmc_screen_s cells = screen.screen();
    QImage image(screenSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    TWRCDUScreenPainter screenPainter;
    for (auto _ : state)
        screenPainter.draw(painter, cells, rows, cols, screenSize);
}
BENCHMARK(drawPage);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    twapp_register_fonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
