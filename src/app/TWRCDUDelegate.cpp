#include "app/TWRCDUDelegate.h"

#include "controller/TWRCDUMainViewController.h"
#include "ui/TWFonts.h"

void TWRCDUDelegate::applicationDidFinishLaunching()
{
    setDrawScale(0.75);
    // A missing face falls back to another font; the application still runs.
    twapp_register_fonts();
    TWAPPDelegate::applicationDidFinishLaunching();
}

std::unique_ptr<UIViewController> TWRCDUDelegate::makeRootViewController()
{
    auto controller = std::make_unique<TWRCDUMainViewController>();
    if (!m_recordingPath.isEmpty())
        controller->recordStream(m_recordingPath);
    return controller;
}
