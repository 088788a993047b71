#pragma once

class QObject;
class TWRCDU;
class TWRCDUScreen;

// The menu FMC's pages of fixed text, which hold no state of their own, each drawn onto a
// cleared screen.
namespace TWRCDUMenuFixedPages {

// The application's name, version and maker's notice.
void showIdent(TWRCDUScreen &screen);
// The identification page with the lamp test's line.
void showInitialising(TWRCDUScreen &screen);
// The identification page asking for a simulator to be started.
void showWait(TWRCDUScreen &screen);
// The menu: its left keys call the page actions of `actions`.
void showMenu(TWRCDU &panel, QObject *actions);

} // namespace TWRCDUMenuFixedPages
