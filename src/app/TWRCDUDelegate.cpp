#include "app/TWRCDUDelegate.h"

#include "controller/TWRCDUMainViewController.h"
#include "serve/TWServeServer.h"
#include "ui/TWFonts.h"

TWRCDUDelegate::TWRCDUDelegate() = default;

TWRCDUDelegate::~TWRCDUDelegate()
{
    TWRCDUBrowserService::setCurrent(nullptr);
}

void TWRCDUDelegate::applicationDidFinishLaunching()
{
    setDrawScale(0.75);
    // A missing face falls back to another font; the application still runs.
    twapp_register_fonts();
    TWAPPDelegate::applicationDidFinishLaunching();
    auto *controller = static_cast<TWRCDUMainViewController *>(rootViewController());
    m_browserServer = std::make_unique<TWServeServer>([controller] { return controller->fmc(); });
    TWRCDUBrowserService::setCurrent(m_browserServer.get());
}

void TWRCDUDelegate::serveBrowsers(quint16 port)
{
    m_browserServer->setEndpoint(QHostAddress::Any, port);
    m_browserServer->setServing(true);
}

std::unique_ptr<UIViewController> TWRCDUDelegate::makeRootViewController()
{
    return std::make_unique<TWRCDUMainViewController>();
}
