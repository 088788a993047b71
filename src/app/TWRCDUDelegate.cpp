#include "app/TWRCDUDelegate.h"

#include "app/TWRCDUDisplayMenu.h"

#include "controller/TWRCDUMainViewController.h"
#include "ui/TWFonts.h"

#include <QMainWindow>
#include <QMenuBar>

void TWRCDUDelegate::applicationDidFinishLaunching()
{
    setDrawScale(0.75);
    // A missing face falls back to another font; the application still runs.
    twapp_register_fonts();
    TWAPPDelegate::applicationDidFinishLaunching();
    window()->menuBar()->addMenu(new TWRCDUDisplayMenu(window()));
}

std::unique_ptr<UIViewController> TWRCDUDelegate::makeRootViewController()
{
    auto controller = std::make_unique<TWRCDUMainViewController>();
    if (!m_recordingPath.isEmpty())
        controller->recordStream(m_recordingPath);
    return controller;
}
