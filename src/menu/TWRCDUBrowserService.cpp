/*
 * Holds the one service the application registers behind a file-local pointer, and builds the
 * pairing address from the interface's getters.
 */
#include "menu/TWRCDUBrowserService.h"

namespace {

TWRCDUBrowserService *currentService = nullptr;

} // namespace

QString TWRCDUBrowserService::pageAddress() const
{
    return QStringLiteral("http://%1:%2/#code=%3").arg(address()).arg(port()).arg(code());
}

TWRCDUBrowserService *TWRCDUBrowserService::current()
{
    return currentService;
}

void TWRCDUBrowserService::setCurrent(TWRCDUBrowserService *service)
{
    currentService = service;
}
