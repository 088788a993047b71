/*
 * Runs the View menu and the window's placement: scale steps, fit to screen, fullscreen, always on
 * top, a borderless screen-only mode that shows just the CDU screen region at a chosen aspect, and
 * the keyboard toggle with its KBD mark drawn in the scene. Each choice goes through a setter that
 * changes the delegate's window or scaled view, stores the choice in the settings and calls
 * updateChecks to re-tick the menus. restoreBeforeShow applies remembered scale, position, aspect,
 * on-top and keyboard state before the window shows, and restoreAfterShow applies screen-only and
 * fullscreen after it. m_restoring stops those two restored states from being written back. The
 * window's Close event stores the final placement.
 */
#include "app/TWRCDUWindowControls.h"

#include "app/Logging.h"
#include "app/TWAPPDelegate.h"
#include "app/TWAPPScaledView.h"
#include "app/TWAPPWindowPlacement.h"
#include "app/TWRCDUKeyboard.h"
#include "controller/TWRCDUMainViewController.h"
#include "core/TWSettings.h"
#include "panel/TWRCDU.h"
#include "panel/TWRCDUImage.h"
#include "panel/TWRCDUScreen.h"
#include "ui/TWFonts.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

// The remembered window, one key each.
const QString scaleKey = QStringLiteral("TWRCDUWINDOWSCALE");
const QString positionKey = QStringLiteral("TWRCDUWINDOWPOS");
const QString screenKey = QStringLiteral("TWRCDUWINDOWSCREEN");
const QString fullscreenKey = QStringLiteral("TWRCDUFULLSCREEN");
const QString onTopKey = QStringLiteral("TWRCDUONTOP");
const QString screenOnlyKey = QStringLiteral("TWRCDUSCREENONLY");
const QString screenOnlyFrameKey = QStringLiteral("TWRCDUSCREENONLYFRAME");
const QString aspectKey = QStringLiteral("TWRCDUSCREENASPECT");
const QString keyboardKey = QStringLiteral("TWRCDUKEYBOARD");

// Two scales this close are the same menu entry.
constexpr double scaleTolerance = 0.01;

// The keyboard's mark: small letters in the free strip of the bezel below the keypad.
constexpr QPointF keyboardMarkCentre(288.0, 756.0);
constexpr int keyboardMarkPixelSize = 9;

// A failed write is only logged; the change it records still takes effect for this run.
void store(const QString &key, const QVariant &value)
{
    if (!twapp_store_setting(key, value))
        qCWarning(rcduApp) << "could not store" << key << "in" << QSettings().fileName();
}

// Available geometry, so task bars and docks are excluded from where a window may be placed.
QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

// Null when no current screen has that name, for example a monitor that is no longer attached.
const QScreen *screenNamed(const QString &name)
{
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// Keeps every scale that is applied or stored within the class's smallest and largest scale.
double clampedScale(double scale)
{
    return std::clamp(
        scale, TWRCDUWindowControls::smallestScale, TWRCDUWindowControls::largestScale);
}

} // namespace

// Cdu uses the panel screen's own proportions, for example 320×240 gives 1.333. An empty area, as
// when there is no panel, gives no ratio, the same as Fill.
std::optional<double> TWRCDUWindowControls::ratioOf(Aspect aspect, const QSizeF &screenArea)
{
    switch (aspect) {
    case Aspect::Cdu:
        return screenArea.isEmpty() ? std::nullopt
                                    : std::optional(screenArea.width() / screenArea.height());
    case Aspect::FourThree:
        return 4.0 / 3.0;
    case Aspect::FiveFour:
        return 5.0 / 4.0;
    case Aspect::Fill:
        break;
    }
    return std::nullopt;
}

// These names serve both as menu labels and as stored values; updateChecks ticks entries by
// comparing label text with them.
QString TWRCDUWindowControls::nameOf(Aspect aspect)
{
    switch (aspect) {
    case Aspect::Cdu:
        return QStringLiteral("CDU");
    case Aspect::FourThree:
        return QStringLiteral("4:3");
    case Aspect::FiveFour:
        return QStringLiteral("5:4");
    case Aspect::Fill:
        break;
    }
    return QStringLiteral("fill");
}

// Inverse of nameOf. A missing or unknown stored name gives nullopt, which restoreBeforeShow turns
// into Cdu.
std::optional<TWRCDUWindowControls::Aspect> TWRCDUWindowControls::aspectNamed(const QString &name)
{
    for (const Aspect aspect : {Aspect::Cdu, Aspect::FourThree, Aspect::FiveFour, Aspect::Fill}) {
        if (nameOf(aspect) == name)
            return aspect;
    }
    return std::nullopt;
}

TWRCDUWindowControls::TWRCDUWindowControls(
    TWAPPDelegate &delegate, TWRCDUKeyboard &keyboard, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_keyboard(keyboard)
{
    // The mark must exist before buildMenu, because buildMenu ends in updateChecks, which sets the
    // mark's visibility.
    addKeyboardMark();
    buildMenu();
    TWAPPScaledView *view = m_delegate.scaledView();
    // resizeSettled fires after the user resizes; zoomChanged drives both the ticks and the
    // artwork's density.
    connect(view, &TWAPPScaledView::resizeSettled, this, &TWRCDUWindowControls::snapToAspect);
    connect(view, &TWAPPScaledView::zoomChanged, this, &TWRCDUWindowControls::updateChecks);
    connect(view, &TWAPPScaledView::zoomChanged, this, &TWRCDUWindowControls::followZoom);
    // The viewport filter catches right clicks for the screen-only context menu; the window filter
    // catches Close.
    view->viewport()->installEventFilter(this);
    m_delegate.window()->installEventFilter(this);
}

TWRCDUWindowControls::~TWRCDUWindowControls()
{
    // The window may already be gone when the controls are destroyed.
    if (m_delegate.window())
        m_delegate.window()->removeEventFilter(this);
}

void TWRCDUWindowControls::buildMenu()
{
    QMainWindow *window = m_delegate.window();
    m_viewMenu = window->menuBar()->addMenu(QStringLiteral("View"));

    m_scaleGroup = new QActionGroup(this);
    // Labelled by rounded per cent, so 0.75 reads "75 %"; the data keeps the exact double for
    // comparison in updateChecks.
    for (const double scale : menuScales) {
        QAction *entry
            = m_viewMenu->addAction(QStringLiteral("%1 %").arg(std::lround(scale * 100)));
        entry->setCheckable(true);
        entry->setData(scale);
        m_scaleGroup->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, scale] { setScale(scale); });
    }
    const auto addEntry = [&](const QString &title, const QList<QKeySequence> &shortcuts,
                              void (TWRCDUWindowControls::*act)()) {
        QAction *entry = m_viewMenu->addAction(title);
        entry->setShortcuts(shortcuts);
        connect(entry, &QAction::triggered, this, act);
        return entry;
    };
    addEntry(QStringLiteral("Fit to Screen"), {}, &TWRCDUWindowControls::fitToScreen);
    addEntry(QStringLiteral("Zoom In"),
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        &TWRCDUWindowControls::zoomIn);
    addEntry(QStringLiteral("Zoom Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        &TWRCDUWindowControls::zoomOut);
    QAction *reset = m_viewMenu->addAction(QStringLiteral("Default Size"));
    reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    // Goes through setScale, so it also leaves fullscreen and screen-only.
    connect(reset, &QAction::triggered, this, [this] { setScale(defaultScale); });

    m_viewMenu->addSeparator();
    // F11 presses the CDU's 5R key while the keyboard is on; Ctrl+Shift+F always works.
    m_fullscreenAction = addToggle(m_viewMenu, QStringLiteral("Fullscreen"),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), QKeySequence(Qt::Key_F11)},
        &TWRCDUWindowControls::setFullscreen);
    m_onTopAction = addToggle(m_viewMenu, QStringLiteral("Always on Top"),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)}, &TWRCDUWindowControls::setAlwaysOnTop);

    m_viewMenu->addSeparator();
    m_screenOnlyAction = addToggle(m_viewMenu, QStringLiteral("Screen Only"),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, &TWRCDUWindowControls::setScreenOnly);
    QMenu *aspects = m_viewMenu->addMenu(QStringLiteral("Screen Aspect"));
    m_aspectGroup = new QActionGroup(this);
    for (const Aspect aspect : {Aspect::Cdu, Aspect::FourThree, Aspect::FiveFour, Aspect::Fill}) {
        QAction *entry = aspects->addAction(nameOf(aspect));
        entry->setCheckable(true);
        m_aspectGroup->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, aspect] { setScreenAspect(aspect); });
    }

    m_viewMenu->addSeparator();
    m_keyboardAction = addToggle(m_viewMenu, QStringLiteral("Keyboard Input"),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)}, nullptr);
    // toggled fires for a click, a shortcut or a programmatic change; updateChecks blocks it while
    // only re-ticking.
    connect(m_keyboardAction, &QAction::toggled, this, [this](bool on) {
        m_keyboard.setEnabled(on);
        store(keyboardKey, on);
    });
    // Changes made elsewhere, such as restoring state or the command line's no-keyboard option,
    // re-tick the entry and show or hide the mark.
    connect(
        &m_keyboard, &TWRCDUKeyboard::enabledChanged, this, &TWRCDUWindowControls::updateChecks);

    // Every shortcut works while the menu bar is hidden too.
    window->addActions(m_viewMenu->actions());
    // The aspect entries sit in a submenu, so they are not among the View menu's own actions and
    // are added separately.
    window->addActions(aspects->actions());
    updateChecks();
}

QAction *TWRCDUWindowControls::addToggle(QMenu *menu, const QString &title,
    const QList<QKeySequence> &shortcuts, void (TWRCDUWindowControls::*set)(bool))
{
    QAction *entry = menu->addAction(title);
    entry->setCheckable(true);
    entry->setShortcuts(shortcuts);
    // Without a setter the caller wires the entry itself.
    if (set)
        connect(entry, &QAction::triggered, this, set);
    return entry;
}

void TWRCDUWindowControls::addKeyboardMark()
{
    m_keyboardMark = new QGraphicsSimpleTextItem(QStringLiteral("KBD"));
    m_keyboardMark->setFont(
        twapp_font(QStringLiteral("SourceCodePro-Bold"), keyboardMarkPixelSize));
    m_keyboardMark->setBrush(QColor(200, 200, 200, 170));
    const QRectF bounds = m_keyboardMark->boundingRect();
    // Offset by the text's own centre, so the text is centred on keyboardMarkCentre whatever its
    // width.
    m_keyboardMark->setPos(keyboardMarkCentre - bounds.center());
    // Above the panel, and no obstacle to the mouse.
    m_keyboardMark->setZValue(1.0);
    m_keyboardMark->setAcceptedMouseButtons(Qt::NoButton);
    m_keyboardMark->setVisible(m_keyboard.isEnabled());
    // The scene takes ownership of the item once it is added.
    m_delegate.scaledView()->scene()->addItem(m_keyboardMark);
}

void TWRCDUWindowControls::updateChecks()
{
    const double current = scale();
    for (QAction *entry : m_scaleGroup->actions()) {
        const bool matches = std::abs(entry->data().toDouble() - current) < scaleTolerance;
        // Within tolerance counts as equal, so 0.755 ticks "75 %". In screen-only mode no scale
        // entry is ticked.
        entry->setChecked(matches && !m_screenOnly);
    }
    // A scale off the list leaves no entry ticked.
    if (!m_scaleGroup->checkedAction()) {
        // Exclusivity is lifted for the clearing pass and restored afterwards, so the group still
        // allows only one tick for later clicks.
        m_scaleGroup->setExclusive(false);
        for (QAction *entry : m_scaleGroup->actions())
            entry->setChecked(false);
        m_scaleGroup->setExclusive(true);
    }
    m_fullscreenAction->setChecked(isFullscreen());
    m_onTopAction->setChecked(isAlwaysOnTop());
    m_screenOnlyAction->setChecked(m_screenOnly);
    const QString aspect = nameOf(m_aspect);
    for (QAction *entry : m_aspectGroup->actions())
        entry->setChecked(entry->text() == aspect);
    {
        // Blocks toggled, so re-ticking neither calls setEnabled again nor stores the value.
        const QSignalBlocker quiet(m_keyboardAction);
        m_keyboardAction->setChecked(m_keyboard.isEnabled());
    }
    m_keyboardMark->setVisible(m_keyboard.isEnabled());
}

void TWRCDUWindowControls::followZoom()
{
    // The artwork's sharper version where the window shows it larger than it is drawn.
    const QPointF zoom = m_delegate.scaledView()->zoom();
    // Density is the larger zoom times the device pixel ratio; a zoom of 1.5 on a 2.0 display asks
    // for 3.0.
    twrcdu_set_image_density(
        std::max(zoom.x(), zoom.y()) * m_delegate.window()->devicePixelRatioF());
    twrcdu_refresh_images(m_delegate.contentView());
}

double TWRCDUWindowControls::scale() const
{
    return m_delegate.displayScale();
}

void TWRCDUWindowControls::setScale(double scale)
{
    // The normal panel window is restored first, so the new scale applies to it.
    if (isFullscreen())
        setFullscreen(false);
    if (m_screenOnly)
        setScreenOnly(false);
    scale = clampedScale(scale);
    m_delegate.setDisplayScale(scale);
    // Recorded so that snapToAspect does not store the same scale again after the resize this
    // causes.
    m_chosenScale = scale;
    store(scaleKey, scale);
    updateChecks();
}

void TWRCDUWindowControls::zoomIn()
{
    const double current = scale();
    for (const double step : menuScales) {
        // Takes the first list step above the current scale by more than the tolerance. At or
        // beyond the largest step nothing happens; zoomOut mirrors this from the top of the list.
        if (step > current + scaleTolerance) {
            setScale(step);
            return;
        }
    }
}

void TWRCDUWindowControls::zoomOut()
{
    const double current = scale();
    for (auto step = std::rbegin(menuScales); step != std::rend(menuScales); ++step) {
        if (*step < current - scaleTolerance) {
            setScale(*step);
            return;
        }
    }
}

void TWRCDUWindowControls::fitToScreen()
{
    QMainWindow *window = m_delegate.window();
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    // What the window needs around its content: the title bar and edges, the menu bar.
    const QSize decoration = window->frameGeometry().size() - window->size()
        + (window->size() - m_delegate.scaledView()->size());
    const QSize room = screen->availableGeometry().size() - decoration;
    const QSize full = m_delegate.contentAreaSize(1.0);
    // The tighter side wins: with room 1900×1000 and content 600×1000 the fit is min(3.17, 1.0) =
    // 1.0, which setScale then clamps.
    const double fit
        = std::min(double(room.width()) / full.width(), double(room.height()) / full.height());
    setScale(fit);
    const QRect area = screen->availableGeometry();
    // Centred across the screen and placed against its top edge.
    window->move(area.x() + (area.width() - window->frameGeometry().width()) / 2, area.y());
}

bool TWRCDUWindowControls::isFullscreen() const
{
    return m_delegate.window()->isFullScreen();
}

void TWRCDUWindowControls::setFullscreen(bool on)
{
    QMainWindow *window = m_delegate.window();
    if (on != window->isFullScreen()) {
        if (on) {
            // Kept so that leaving fullscreen, and normalFrame, can return to the size the window
            // had before.
            m_frameBeforeFullscreen = window->geometry();
            // On the screen the window is on now. A window manager does this itself; a bare
            // X server (a cockpit's kiosk display) does not.
            if (const QScreen *screen = window->screen())
                window->setGeometry(screen->geometry());
            window->showFullScreen();
        } else {
            window->showNormal();
            if (m_frameBeforeFullscreen.isValid())
                window->setGeometry(m_frameBeforeFullscreen);
        }
    }
    // Black around the content in fullscreen or screen-only mode, the default colour otherwise.
    m_delegate.scaledView()->setSurroundColour(on || m_screenOnly ? QColor(Qt::black) : QColor());
    // While restoring, the state came from settings or the command line and is not written back.
    if (!m_restoring)
        store(fullscreenKey, on);
    updateChecks();
}

bool TWRCDUWindowControls::isAlwaysOnTop() const
{
    return m_delegate.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TWRCDUWindowControls::setAlwaysOnTop(bool on)
{
    QMainWindow *window = m_delegate.window();
    if (on != isAlwaysOnTop()) {
        const bool shown = window->isVisible();
        // Shown again only if it was visible, so a change made before the first show does not show
        // the window early.
        window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        // Changing a window's flags hides it.
        if (shown)
            window->show();
    }
    // Stored even when the flag already matched.
    store(onTopKey, on);
    updateChecks();
}

QRectF TWRCDUWindowControls::screenArea() const
{
    // The screen's rectangle in content-view coordinates. It is empty when there is no main
    // controller, no panel or no screen.
    auto *controller = qobject_cast<TWRCDUMainViewController *>(m_delegate.rootViewController());
    const TWRCDU *panel = controller ? controller->fmc() : nullptr;
    if (!panel || !panel->screen())
        return {};
    const TWRCDUScreen *screen = panel->screen();
    return QRectF(screen->mapTo(m_delegate.contentView(), QPoint()), screen->size());
}

void TWRCDUWindowControls::setScreenAspect(Aspect aspect)
{
    m_aspect = aspect;
    store(aspectKey, nameOf(aspect));
    // Outside screen-only mode only the choice is stored; it takes effect the next time
    // screen-only is turned on.
    if (m_screenOnly)
        m_delegate.scaledView()->showRegion(screenArea(), ratioOf(aspect, screenArea().size()));
    updateChecks();
}

void TWRCDUWindowControls::setScreenOnly(bool on)
{
    QMainWindow *window = m_delegate.window();
    TWAPPScaledView *view = m_delegate.scaledView();
    // When the mode does not change, only the surround, the stored flag and the ticks are
    // refreshed.
    if (on != m_screenOnly) {
        const bool fullscreen = isFullscreen();
        if (on) {
            // Read before the flags change. Entering keeps the panel's frame for the way back;
            // leaving stores the screen-only frame for next time.
            m_panelFrame = normalFrame();
        } else {
            store(screenOnlyFrameKey, normalFrame());
        }
        m_screenOnly = on;
        // Changing the flags hides the window, which is why it is shown again at the end in its
        // previous fullscreen state.
        window->setWindowFlag(Qt::FramelessWindowHint, on);
        window->menuBar()->setVisible(!on);
        if (on) {
            const QRectF area = screenArea();
            view->showRegion(area, ratioOf(m_aspect, area.size()));
            // A remembered screen-only frame; none is found the first time.
            QRect frame = QSettings().value(screenOnlyFrameKey).toRect();
            if (!frame.isValid()) {
                // At first the screen where it lies on the panel, at the panel's scale.
                const QPointF zoom = view->zoom();
                // Example: a screen area at (40,60), 320×240, at zoom 0.75 lies at (30,45) in the
                // view and becomes a 240×180 frame at that point on the desktop.
                frame = QRect(window->mapToGlobal(view->mapTo(window,
                                  QPointF(area.x() * zoom.x(), area.y() * zoom.y()).toPoint())),
                    QSize(int(area.width() * zoom.x()), int(area.height() * zoom.y())));
            }
            // Brought back onto the current screens in case the remembered frame lies on a monitor
            // that is gone.
            frame = TWAPPWindowPlacement::ontoScreens(frame, availableScreenAreas());
            window->setGeometry(frame);
        } else {
            view->showWhole();
            if (m_panelFrame.isValid())
                window->setGeometry(m_panelFrame);
        }
        if (fullscreen)
            window->showFullScreen();
        else
            window->show();
    }
    view->setSurroundColour(on || isFullscreen() ? QColor(Qt::black) : QColor());
    if (!m_restoring)
        store(screenOnlyKey, on);
    updateChecks();
}

QRect TWRCDUWindowControls::normalFrame() const
{
    QMainWindow *window = m_delegate.window();
    // When fullscreen, the size before fullscreen is reported, so a full-screen size is never
    // stored as the normal frame.
    return window->isFullScreen() && m_frameBeforeFullscreen.isValid() ? m_frameBeforeFullscreen
                                                                       : window->geometry();
}

void TWRCDUWindowControls::snapToAspect()
{
    QMainWindow *window = m_delegate.window();
    // In screen-only mode the window may take any size; the new frame is simply remembered.
    if (m_screenOnly) {
        store(screenOnlyFrameKey, normalFrame());
        return;
    }
    // Fullscreen and maximized sizes are left alone and are not stored as a scale.
    if (window->isFullScreen() || window->isMaximized())
        return;
    // A drag leaves the window any shape; it takes the CDU's again at the scale that fits.
    const double scale = clampedScale(m_delegate.displayScale());
    // The clamped scale is applied again only when the view is not already exactly the content
    // size for it, which snaps the window back to the CDU's shape.
    if (m_delegate.scaledView()->size() != m_delegate.contentAreaSize(scale))
        m_delegate.setDisplayScale(scale);
    // Only a new size is a choice to remember; the size a start was given (--scale) is not.
    if (std::abs(scale - m_chosenScale) > scaleTolerance) {
        m_chosenScale = scale;
        store(scaleKey, scale);
    }
    updateChecks();
}

void TWRCDUWindowControls::showContextMenu(const QPoint &at)
{
    // Every menu of the hidden menu bar, as a submenu.
    QMenu menu;
    // The menu bar's actions are its menus, so each one appears as a submenu.
    menu.addActions(m_delegate.window()->menuBar()->actions());
    menu.exec(at);
}

bool TWRCDUWindowControls::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_delegate.window()) {
        // Placement is stored on Close, but the event is never consumed, so the window still
        // closes.
        if (event->type() == QEvent::Close)
            storePlacement();
        return false;
    }
    // Right clicks pass through normally outside screen-only mode.
    if (event->type() == QEvent::ContextMenu && m_screenOnly) {
        // Borderless, the window has no menu bar: the right mouse button brings the menus.
        showContextMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    return false;
}

void TWRCDUWindowControls::storePlacement() const
{
    QMainWindow *window = m_delegate.window();
    if (m_screenOnly) {
        store(screenOnlyFrameKey, normalFrame());
        // In screen-only mode the panel's frame from before gives the position, so the next start
        // opens the panel where it stood.
        if (m_panelFrame.isValid())
            store(positionKey, m_panelFrame.topLeft());
    } else {
        store(positionKey, normalFrame().topLeft());
    }
    if (const QScreen *screen = window->screen())
        store(screenKey, screen->name());
}

void TWRCDUWindowControls::restoreBeforeShow(std::optional<double> scale)
{
    QSettings settings;
    QMainWindow *window = m_delegate.window();
    // A scale given on the command line wins; the stored one is used only when none was given.
    if (!scale && settings.contains(scaleKey))
        scale = settings.value(scaleKey).toDouble();
    if (scale)
        m_delegate.setDisplayScale(clampedScale(*scale));
    // Defaults to defaultScale, so a later drag counts as a new choice only when it differs from
    // the scale the window started with.
    m_chosenScale = clampedScale(scale.value_or(defaultScale));
    if (settings.contains(positionKey)) {
        // The stored position with the window's current size. If placement returns a smaller
        // frame, the scale follows the width: a scale of 1.0 at 600 wide trimmed to 450 gives
        // 0.75.
        QRect frame(settings.value(positionKey).toPoint(), window->size());
        const QScreen *remembered = screenNamed(settings.value(screenKey).toString());
        frame = TWAPPWindowPlacement::ontoScreens(frame,
            remembered ? QList<QRect> {remembered->availableGeometry()} : availableScreenAreas());
        window->move(frame.topLeft());
        if (frame.size() != window->size()) {
            const double fitted
                = m_delegate.displayScale() * double(frame.width()) / double(window->width());
            m_delegate.setDisplayScale(clampedScale(fitted));
        }
    }
    m_aspect = aspectNamed(settings.value(aspectKey).toString()).value_or(Aspect::Cdu);
    if (settings.value(onTopKey, false).toBool())
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The keyboard defaults to on; only a stored false turns it off.
    if (!settings.value(keyboardKey, true).toBool())
        m_keyboard.setEnabled(false);
    updateChecks();
}

void TWRCDUWindowControls::restoreAfterShow(bool fullscreen, bool screenOnly)
{
    QSettings settings;
    m_restoring = true;
    // What the command line asks for holds for this run; only a choice in the menu is kept.
    const bool rememberedScreenOnly = settings.value(screenOnlyKey, false).toBool();
    const bool rememberedFullscreen = settings.value(fullscreenKey, false).toBool();
    // Either the command line or the remembered state turns each mode on. Screen-only goes first,
    // so fullscreen records the screen-only frame as the one to return to.
    if (screenOnly || rememberedScreenOnly)
        setScreenOnly(true);
    if (fullscreen || rememberedFullscreen)
        setFullscreen(true);
    // From here on, fullscreen and screen-only changes are stored again.
    m_restoring = false;
}
