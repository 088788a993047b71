#include "app/TWAPPDelegate.h"
#include "app/Logging.h"
#include "app/TWAPPScaledView.h"

#include "appinfo/TWAPP.h"
#include "ui/UIView.h"
#include "ui/UIViewController.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>

#include <cmath>

namespace {

// Logs (at debug level) the wall-clock time of the window's first paint, so start-up can be
// measured from outside; then removes itself.
class FirstFrameProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            qCDebug(rcduApp, "first frame painted at %lld ms since the epoch",
                static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

TWAPPDelegate::TWAPPDelegate() = default;

TWAPPDelegate::~TWAPPDelegate()
{
    // The window holds the root controller's view; it goes first.
    m_window.reset();
}

void TWAPPDelegate::applicationDidFinishLaunching()
{
    m_window = std::make_unique<QMainWindow>();
    m_window->setWindowTitle(TWAPP::applicationName());
    // Only what the views draw shows: the bezel artwork has rounded corners.
    m_window->setAttribute(Qt::WA_TranslucentBackground);

    m_contentView = new UIView(QRectF(0.0, 0.0, 768.0 * m_drawScale, 1024.0 * m_drawScale));
    m_contentView->setFixedSize(m_contentView->size());
    m_view = new TWAPPScaledView(m_contentView);
    m_view->setPreferredSize(contentAreaSize(m_drawScale));
    m_window->setCentralWidget(m_view);
    m_view->viewport()->installEventFilter(new FirstFrameProbe(m_view->viewport()));

    m_rootViewController = makeRootViewController();
    m_contentView->addSubview(m_rootViewController->view());

    installMenu();
    setDisplayScale(m_drawScale);
    windowWillShow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

std::unique_ptr<UIViewController> TWAPPDelegate::makeRootViewController()
{
    return std::make_unique<UIViewController>();
}

QSize TWAPPDelegate::contentAreaSize(double scale) const
{
    const QSizeF points = m_contentView->frame().size() / m_drawScale;
    return {int(std::lround(points.width() * scale)), int(std::lround(points.height() * scale))};
}

double TWAPPDelegate::displayScale() const
{
    return m_view->zoom().x() * m_drawScale;
}

void TWAPPDelegate::setDisplayScale(double scale)
{
    const QSize area = contentAreaSize(scale);
    m_view->setPreferredSize(area);
    // The menu bar sits above the content, where there is one.
    const QMenuBar *menuBar = m_window->menuBar();
    const int menuHeight = menuBar->isVisibleTo(m_window.get()) ? menuBar->sizeHint().height() : 0;
    m_window->resize(area + QSize(0, menuHeight));
}

void TWAPPDelegate::installMenu()
{
    const QString processName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QMenu *menu = m_window->menuBar()->addMenu(TWAPP::applicationName());
    QAction *quit = menu->addAction(QStringLiteral("Quit ") + processName);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);
    // Its shortcut works while the menu bar is hidden too.
    m_window->addAction(quit);
}
