#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>

class QObject;
class TWRCDUButton;
class TWRCDUScreen;

// What the menu FMC's pages share: their type sizes, the row of errors and actions, and the way
// their keys are pointed at page actions.
namespace TWRCDUMenuPage {

constexpr uint8_t titleFontSize = 25;
constexpr uint8_t captionFontSize = 20;
constexpr uint8_t errorFontSize = 23;
// The row of a page's error text, and of its action on the right when there is no error.
constexpr qint64 errorRow = 12;

// Points a key at an operation of the delegate, which is handed the resource; no key, nothing.
void wireKey(
    TWRCDUButton *key, QObject *delegate, const char *selector, const QVariant &resource = {});

// A small light-blue caption above an entry.
void showCaption(TWRCDUScreen &screen, qint64 row, const char *text);

// A pending error on the error row, orange; it shows once, so the message is emptied.
void showErrorOnce(TWRCDUScreen &screen, QString &message);

} // namespace TWRCDUMenuPage
