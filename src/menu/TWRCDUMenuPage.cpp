/*
 * Shared drawing and key wiring for the menu pages: a key gets its delegate, selector and resource
 * together, and each line writer sets one row's text, colour and font size.
 */
#include "menu/TWRCDUMenuPage.h"

#include "panel/TWAPPColour.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUScreen.h"

namespace TWRCDUMenuPage {

void wireKey(TWRCDUButton *key, QObject *delegate, const char *selector, const QVariant &resource)
{
    if (!key)
        return;
    key->setButtonDelegate(delegate);
    key->setButtonSelector(selector);
    key->setButtonResource(resource);
}

void showCaption(TWRCDUScreen &screen, qint64 row, const char *text)
{
    screen.setLeftLine(row, text);
    screen.setLineColour(row, TWAPPColour::lightBlueColour());
    screen.setLineFontSize(row, captionFontSize);
}

void showErrorOnce(TWRCDUScreen &screen, QString &message)
{
    screen.setLeftLine(errorRow, message.toLatin1().constData());
    screen.setLineColour(errorRow, TWAPPColour::orangeColour());
    screen.setLineFontSize(errorRow, errorFontSize);
    // Emptying the caller's string makes the error appear on one redraw only, because the next
    // draw finds nothing pending.
    message.clear();
}

} // namespace TWRCDUMenuPage
