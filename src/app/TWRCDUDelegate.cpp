/*
 * Starts the remote CDU application on top of the TWAPPDelegate base. It sets the draw scale and
 * registers fonts before the base launch, then adds the Display menu, applies the window state,
 * starts the browser server and places any call the command line asked for. The keyboard and
 * window controls are made in windowWillShow, and the launch code afterwards dereferences them.
 * The browser server is owned here but also published through TWRCDUBrowserService, so the
 * destructor unpublishes it before the members are destroyed.
 */
#include "app/TWRCDUDelegate.h"

#include "app/TWRCDUDisplayMenu.h"
#include "app/TWRCDUKeyboard.h"
#include "app/TWRCDUWindowControls.h"
#include "menu/TWRCDUAPPM.h"
#include "serve/TWServeServer.h"
#include "ui/TWFonts.h"

#include <QMainWindow>
#include <QMenuBar>

TWRCDUDelegate::TWRCDUDelegate(const TWRCDUStartOptions &options, const TWRCDUEndpoints &endpoints)
    : m_options(options)
    , m_endpoints(endpoints)
{
}

TWRCDUDelegate::~TWRCDUDelegate()
{
    // Unpublished first, so nothing reaches the server through the service while the unique_ptr
    // member is destroying it after this body.
    TWRCDUBrowserService::setCurrent(nullptr);
    // The controls and the keyboard watch the window, which the base removes.
    m_controls.reset();
    // After the controls, because the controls hold a reference to the keyboard taken in
    // windowWillShow.
    m_keyboard.reset();
}

void TWRCDUDelegate::applicationDidFinishLaunching()
{
    // Set before calling the base's launch step, so that step already sees this scale.
    setDrawScale(0.75);
    // A missing face falls back to another font; the application still runs.
    twapp_register_fonts();
    // window() and mainController() are used only after this call.
    TWAPPDelegate::applicationDidFinishLaunching();
    auto *displayMenu = new TWRCDUDisplayMenu(window());
    window()->menuBar()->addMenu(displayMenu);
    // Its shortcuts work in screen-only mode too, where the menu bar is hidden.
    window()->addActions(displayMenu->actions());
    // Needs m_controls from windowWillShow. The command-line flags are combined there with the
    // remembered ones.
    m_controls->restoreAfterShow(m_options.fullscreen, m_options.screenOnly);
    TWRCDUMainViewController *controller = mainController();
    // The lambda keeps the controller pointer taken at launch, and on each request asks that
    // controller for its current panel.
    m_browserServer = std::make_unique<TWServeServer>([controller] { return controller->fmc(); });
    TWRCDUBrowserService::setCurrent(m_browserServer.get());
    // Without a port the server stays off until serveBrowsers is called, for example from the menu
    // FMC.
    if (m_options.servePort)
        serveBrowsers(*m_options.servePort);
    // Last, so the window, panel and server are all in place before a call is placed.
    startCall();
}

void TWRCDUDelegate::serveBrowsers(quint16 port)
{
    // Listens on every interface; switching serving on happens only after the endpoint is set.
    m_browserServer->setEndpoint(QHostAddress::Any, port);
    m_browserServer->setServing(true);
}

void TWRCDUDelegate::windowWillShow()
{
    // The lambda looks the controller up on every key, so it follows the current root and yields
    // null when there is none.
    m_keyboard = std::make_unique<TWRCDUKeyboard>(window(), [this]() -> TWRCDU * {
        TWRCDUMainViewController *controller = mainController();
        return controller ? controller->fmc() : nullptr;
    });
    // Both *this and the keyboard are held by reference, which is why the destructor resets the
    // controls before the keyboard.
    m_controls = std::make_unique<TWRCDUWindowControls>(*this, *m_keyboard);
    m_controls->restoreBeforeShow(m_options.scale);
    // For this run only: the remembered choice stays as it is.
    if (m_options.noKeyboard)
        m_keyboard->setEnabled(false);
}

TWRCDUMainViewController *TWRCDUDelegate::mainController() const
{
    return qobject_cast<TWRCDUMainViewController *>(rootViewController());
}

void TWRCDUDelegate::startCall()
{
    // No call address means no call; callPort is used only together with it.
    if (!m_options.callAddress)
        return;
    TWRCDUMainViewController *controller = mainController();
    // The call is placed only when the panel is the menu FMC type; any other panel is skipped
    // silently.
    if (auto *menu = controller ? qobject_cast<TWRCDUAPPM *>(controller->fmc()) : nullptr)
        menu->callTarget(*m_options.callAddress, m_options.callPort);
}

std::unique_ptr<UIViewController> TWRCDUDelegate::makeRootViewController()
{
    auto controller = std::make_unique<TWRCDUMainViewController>(m_endpoints);
    // An empty path means no recording.
    if (!m_options.recordPath.isEmpty())
        controller->recordStream(m_options.recordPath);
    return controller;
}
