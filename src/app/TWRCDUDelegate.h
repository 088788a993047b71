#pragma once

#include "app/TWAPPDelegate.h"

// Remote CDU's start-up: the window at three quarters of the CDU's size, the screen fonts and
// the main controller as the root.
class TWRCDUDelegate : public TWAPPDelegate {
    Q_OBJECT

public:
    void applicationDidFinishLaunching() override;

protected:
    std::unique_ptr<UIViewController> makeRootViewController() override;
};
