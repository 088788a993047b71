#pragma once

#include "app/TWAPPDelegate.h"

#include <QtGlobal>

class TWServeServer;

// Remote CDU's start-up: the window at three quarters of the CDU's size, the screen fonts and
// the main controller as the root. It also owns the browser CDU server, off until the menu FMC
// or the command line switches it on.
class TWRCDUDelegate : public TWAPPDelegate {
    Q_OBJECT

public:
    TWRCDUDelegate();
    ~TWRCDUDelegate() override;

    void applicationDidFinishLaunching() override;
    // Serves the browser CDU on this port from now on.
    void serveBrowsers(quint16 port);

protected:
    std::unique_ptr<UIViewController> makeRootViewController() override;

private:
    std::unique_ptr<TWServeServer> m_browserServer;
};
