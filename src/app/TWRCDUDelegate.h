#pragma once

#include "app/TWAPPDelegate.h"
#include "app/TWRCDUCommandLine.h"
#include "controller/TWRCDUMainViewController.h"

#include <memory>

class TWRCDUKeyboard;
class TWRCDUWindowControls;
class TWServeServer;

// Remote CDU's start-up: the window at three quarters of the CDU's size, the screen fonts and
// the main controller as the root; then the keyboard, the View and Display menus and what the
// command line asks for. It also owns the browser CDU server, off until the menu FMC or the
// command line switches it on.
class TWRCDUDelegate : public TWAPPDelegate {
    Q_OBJECT

public:
    // The endpoints are the bus's and the HTML page's; tests take free ports on loopback.
    explicit TWRCDUDelegate(
        const TWRCDUStartOptions &options = {}, const TWRCDUEndpoints &endpoints = {});
    ~TWRCDUDelegate() override;

    void applicationDidFinishLaunching() override;
    // Serves the browser CDU on this port from now on.
    void serveBrowsers(quint16 port);

    TWRCDUMainViewController *mainController() const;
    TWRCDUKeyboard *keyboard() const { return m_keyboard.get(); }
    TWRCDUWindowControls *windowControls() const { return m_controls.get(); }

protected:
    std::unique_ptr<UIViewController> makeRootViewController() override;
    void windowWillShow() override;

private:
    void startCall();

    TWRCDUStartOptions m_options;
    TWRCDUEndpoints m_endpoints;
    std::unique_ptr<TWRCDUKeyboard> m_keyboard;
    std::unique_ptr<TWRCDUWindowControls> m_controls;
    std::unique_ptr<TWServeServer> m_browserServer;
};
