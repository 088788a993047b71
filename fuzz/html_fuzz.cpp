// Feeds arbitrary bytes, as a served CDU page, through the entity replacements, the parser and
// the cell writer, and checks that no cell outside the screen in use was touched.
#include "controller/TWRCDUHTMLPage.h"
#include "panel/TWRCDUScreen.h"

#include <QApplication>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int rows = 14;
constexpr int cols = 24;

TWRCDUScreen *screen;
twmp_fmc_screen_s pristine;

bool outsideUntouched()
{
    for (int row = 0; row < twmp_fmc_screen_max_rows; ++row) {
        for (int col = 0; col < twmp_fmc_screen_max_cols; ++col) {
            if (row < rows && col < cols)
                continue;
            const twmp_fmc_screen_c_s &cell = screen->screen().matrix[row][col];
            if (std::memcmp(&cell, &pristine.matrix[row][col], sizeof cell) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    static TWRCDUScreen page;
    page.setNumberOfRows(rows);
    page.setNumberOfCols(cols);
    page.clearScreen();
    screen = &page;
    pristine = page.screen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(
        reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    twrcdu_apply_html_page(bytes, *screen);
    if (!outsideUntouched())
        std::abort();
    return 0;
}
