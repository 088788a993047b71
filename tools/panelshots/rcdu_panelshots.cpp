// Draws every panel class, with a sample page on its screen, into <folder>/<class>.png, and
// the X737 once more at night with its screen dimmed into <folder>/TWRCDUX737-night.png.
//
//   cmake -S . -B build/app -DRCDU_TOOLS=ON && cmake --build build/app --target rcdu_panelshots
//   build/app/tools/panelshots/rcdu_panelshots docs/panels
//
// Runs on the offscreen platform, so it needs no display.

#include "panel/TWAPPColour.h"
#include "panel/TWRCDU.h"
#include "panel/TWRCDUDisplaySettings.h"
#include "panel/TWRCDUPanelClasses.h"
#include "panel/TWRCDUSMSGView.h"
#include "panel/TWRCDUScreen.h"
#include "ui/TWFonts.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

struct SampleLine {
    qint64 row;
    QByteArray left;
    QByteArray right;
};

// An identification page: a title, small cyan labels on the odd rows above white data beside
// the line-select keys, and prompts on the last key's row.
void showSamplePage(TWRCDU &panel, const char *className)
{
    TWRCDUScreen &screen = *panel.screen();
    const QByteArray model = QByteArray(className).mid(int(qstrlen("TWRCDU")));
    const QByteArray title = (model.isEmpty() ? QByteArray("CDU") : model) + " IDENT";
    const QByteArray size = QByteArray::number(screen.numberOfCols()) + " X "
        + QByteArray::number(screen.numberOfRows());
    const SampleLine lines[] = {
        {0, QByteArray((screen.numberOfCols() - title.size()) / 2, ' ') + title, "1/1"},
        {1, " MODEL", "SCREEN "},
        {2, model.isEmpty() ? "BASE" : model, size},
        {3, " NAV DATA", "ACTIVE "},
        {4, "KSFO-KLAX", "01JAN31JAN/26"},
        {5, " OP PROGRAM", "LINK "},
        {6, "REMOTE CDU", "BUS"},
        {12, "<INDEX", "POS INIT>"},
    };
    screen.clearScreen();
    for (const SampleLine &line : lines) {
        screen.setLeftLine(line.row, line.left.constData());
        screen.setRightLine(line.row, line.right.constData());
        if (line.row % 2 == 1) {
            screen.setLineFontSize(line.row, 20);
            screen.setLineColour(line.row, TWAPPColour::cyanColour());
        }
    }
    panel.setExecLight(true);
    panel.msgRightUp()->show();
}

bool drawPanel(const TWRCDUPanelClass &panelClass, const QString &file)
{
    const std::unique_ptr<TWRCDU> panel(panelClass.create(QRectF(0.0, 0.0, 576.0, 768.0), nullptr));
    showSamplePage(*panel, panelClass.name);
    QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    panel->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (image.save(file))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Remote CDU"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!twapp_register_fonts() || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "no fonts, or cannot create %s\n", argv[1]);
        return 1;
    }
    // The pictures show the usual look whatever the user has set, and change no setting.
    const QTemporaryDir settingsFolder;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    for (const TWRCDUPanelClass &panelClass : twrcdu_panel_classes()) {
        if (!drawPanel(panelClass,
                QStringLiteral("%1/%2.png").arg(folder, QLatin1String(panelClass.name))))
            return 1;
    }
    TWRCDUDisplaySettings::shared()->setNight(true);
    TWRCDUDisplaySettings::shared()->setScreenBrightness(0.6);
    for (const TWRCDUPanelClass &panelClass : twrcdu_panel_classes()) {
        if (qstrcmp(panelClass.name, "TWRCDUX737") == 0
            && !drawPanel(panelClass, QStringLiteral("%1/TWRCDUX737-night.png").arg(folder)))
            return 1;
    }
    return 0;
}
