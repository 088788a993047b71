/*
 * Draws the BROWSER CDU page of the menu FMC from the current browser service: whether it serves,
 * its port, its code, the number of browsers, its address and a QR code of its page address.
 * show() writes the rows and wires the first left key to toggleServing. refresh(), called on each
 * tick while the page is up, redraws only when the one-line summary of the service differs from
 * the one last drawn. The QR image view is made once, added to the screen, and hidden whenever the
 * page has nothing to show in it.
 */
#include "menu/TWRCDUBrowserPage.h"

#include "menu/TWRCDUAPPM.h"
#include "menu/TWRCDUBrowserService.h"
#include "menu/TWRCDUMenuPage.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDUScreen.h"
#include "ui/UIImageView.h"

#include <QImage>
#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace {

// The QR code's quiet zone, in modules, that readers need around it.
constexpr int quietModules = 2;

// The QR code of a text in black on white, one pixel per module; null when it cannot be made.
QImage qrImage(const QString &text)
{
    // libqrencode takes 8-bit data, so the text goes in as UTF-8 bytes.
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits; the mode is 8-bit with medium
    // error correction, and the text keeps its case. The unique_ptr frees the symbol on every
    // return path.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    // Text too long for any QR version yields no code and a null image, which the caller treats as
    // nothing to show.
    if (!code)
        return {};
    // For example, a 25-module symbol gives a 29-pixel square: 25 plus two modules of margin on
    // each side.
    const int side = code->width + 2 * quietModules;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each libqrencode module byte marks a dark module; the other bits carry the
            // library's own flags.
            if (code->data[y * code->width + x] & 1)
                image.setPixel(x + quietModules, y + quietModules, qRgb(0, 0, 0));
        }
    }
    return image;
}

} // namespace

// The menu panel is the QObject parent, so the panel deletes this page; m_menu must outlive it,
// which that ownership ensures.
TWRCDUBrowserPage::TWRCDUBrowserPage(TWRCDUAPPM &menu)
    : QObject(&menu)
    , m_menu(menu)
{
}

// Packs every value the page draws into one string. Any change in serving state, address, port,
// code, browser count or problem makes refresh() redraw, and an absent service gives the empty
// string.
QString TWRCDUBrowserPage::summary() const
{
    const TWRCDUBrowserService *service = TWRCDUBrowserService::current();
    if (!service)
        return {};
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(service->isServing())
        .arg(service->address())
        .arg(service->port())
        .arg(service->code())
        .arg(service->browserCount())
        .arg(service->problem());
}

void TWRCDUBrowserPage::show()
{
    TWRCDUScreen *display = m_menu.screen();
    display->setLeftLine(0, "       BROWSER CDU");
    display->setLineFontSize(0, TWRCDUMenuPage::titleFontSize);
    display->setLineColour(0, TWAPPColour::lightBlueColour());
    m_shown = summary();
    const TWRCDUBrowserService *service = TWRCDUBrowserService::current();
    // Without a service only the title and the notice are drawn, and no key is wired.
    if (!service) {
        display->setLeftLine(2, "NOT IN THIS BUILD");
        hide();
        return;
    }
    const bool serving = service->isServing();
    // Characters outside Latin-1 do not survive toLatin1() and show as '?' on the screen.
    const auto line = [display](qint64 row, const QString &text) {
        display->setLeftLine(row, text.toLatin1().constData());
    };
    TWRCDUMenuPage::showCaption(*display, 1, " SERVER");
    line(2, serving ? QStringLiteral("<ON") : QStringLiteral("<OFF"));
    TWRCDUMenuPage::showCaption(*display, 3, " PORT");
    line(4, QString::number(service->port()));
    // The code, the browser count, the address and the QR code appear only while serving;
    // otherwise row 11 shows the service's problem and the QR view is hidden.
    if (serving) {
        TWRCDUMenuPage::showCaption(*display, 5, " CODE");
        line(6, service->code());
        display->setLineColour(6, TWAPPColour::orangeColour());
        TWRCDUMenuPage::showCaption(*display, 7, " BROWSERS");
        line(8, QString::number(service->browserCount()));
        TWRCDUMenuPage::showCaption(*display, 10, " OPEN IN A BROWSER");
        line(11, QStringLiteral("%1:%2").arg(service->address()).arg(service->port()));
        display->setLineColour(11, TWAPPColour::whiteColour());
        showQRCode(service->pageAddress());
    } else {
        line(11, service->problem());
        display->setLineColour(11, TWAPPColour::yellowColour());
        hide();
    }
    // The key is wired in both the serving and the stopped layouts, so the same key turns the
    // server on and off.
    TWRCDUMenuPage::wireKey(m_menu.leftButtonWithIndex(0), this, "toggleServing");
}

// Rows 1 up to the second-to-last are cleared. The title row and the last row, the scratchpad, are
// kept.
void TWRCDUBrowserPage::refresh()
{
    if (summary() == m_shown)
        return;
    for (qint64 row = 1; row < m_menu.screen()->numberOfRows() - 1; ++row)
        m_menu.screen()->clearLine(row);
    show();
}

void TWRCDUBrowserPage::hide()
{
    if (m_qrView)
        m_qrView->hide();
}

void TWRCDUBrowserPage::toggleServing(const QVariant &)
{
    if (TWRCDUBrowserService *service = TWRCDUBrowserService::current())
        service->setServing(!service->isServing());
    // refresh() redraws only if the toggle changed the summary.
    refresh();
}

void TWRCDUBrowserPage::showQRCode(const QString &text)
{
    const QImage image = qrImage(text);
    if (image.isNull()) {
        hide();
        return;
    }
    TWRCDUScreen *display = m_menu.screen();
    const QRectF screenFrame = display->frame();
    // For example, a 400-by-280 screen with 14 rows has 20-pixel rows. The room is min(180, 170) =
    // 170, so a 29-pixel image gets floor(170 / 29) = 5 pixels per module and a side of 145. The
    // frame then starts at x = 249 and y = 280 − 24 − 145 = 111.
    const qreal rowHeight = screenFrame.height() / qreal(display->numberOfRows());
    // Right of the texts, from the second row down to the tenth, in whole pixels per module.
    const qreal room = std::min(screenFrame.width() * 0.45, rowHeight * 8.5);
    const qreal side = std::floor(room / image.width()) * image.width();
    const QRectF frame(screenFrame.width() - side - 6.0,
        screenFrame.height() - rowHeight * 1.2 - side, side, side);
    // The side is a whole multiple of the image width, and scaled() by default neither smooths nor
    // keeps the aspect ratio. Each module therefore becomes an equal, sharp square.
    const QPixmap pixmap = QPixmap::fromImage(image.scaled(int(side), int(side)));
    // The view is made and added to the screen once; later calls only swap the pixmap and move it.
    if (!m_qrView) {
        m_qrView = new UIImageView(pixmap);
        display->addSubview(m_qrView);
    } else {
        m_qrView->setImage(pixmap);
    }
    m_qrView->setFrame(frame);
    m_qrView->show();
}
