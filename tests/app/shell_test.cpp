// The window the start-up makes, on a real X server.
#include "app/TWAPPDelegate.h"
#include "ui/UIView.h"
#include "ui/UIViewController.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The scale is set before the base start-up runs, so the window is built at 0.75.
class ThreeQuarterScale : public TWAPPDelegate {
public:
    void applicationDidFinishLaunching() override
    {
        setDrawScale(0.75);
        TWAPPDelegate::applicationDidFinishLaunching();
    }
};

// Returns the entry only when the menu bar holds exactly one menu with exactly one entry in it,
// and null otherwise.
QAction *onlyMenuEntry(QMainWindow &window)
{
    const QList<QAction *> menus = window.menuBar()->actions();
    if (menus.size() != 1 || !menus.first()->menu())
        return nullptr;
    const QList<QAction *> entries = menus.first()->menu()->actions();
    return entries.size() == 1 ? entries.first() : nullptr;
}

TEST(Shell, OpensOneWindowOfTheScaledSizeTitledWithTheName)
{
    ThreeQuarterScale delegate;
    delegate.applicationDidFinishLaunching();
    QMainWindow *window = delegate.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Remote CDU"));
    // 0.75 × 768 × 1024 gives 576 × 768.
    EXPECT_EQ(delegate.contentView()->size(), QSize(576, 768));
    // The window may be given any size: the content is shown scaled to it.
    EXPECT_NE(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(delegate.rootViewController()->view()->parentWidget(), delegate.contentView());
}

TEST(Shell, TheDefaultScaleGivesTheFullCduSize)
{
    TWAPPDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(delegate.contentView()->size(), QSize(768, 1024));
}

TEST(Shell, ItsOneMenuEntryQuitsWithControlQ)
{
    TWAPPDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QAction *quit = onlyMenuEntry(*delegate.window());
    ASSERT_NE(quit, nullptr);
    // The entry carries the application's name, which for this binary is the test's own name.
    EXPECT_EQ(quit->text(), QStringLiteral("Quit shell_test"));
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    bool quitting = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quitting = true; });
    quit->trigger();
    // If the loop is still running after 2 s, exit(1) makes exec return 1, so the test fails
    // instead of hanging.
    QTimer::singleShot(2000, qApp, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(quitting);
}

TEST(Shell, ClosingTheWindowQuits)
{
    TWAPPDelegate delegate;
    delegate.applicationDidFinishLaunching();
    // Without an application menu that outlives the window, nothing else could end the process.
    QTimer::singleShot(0, delegate.window(), &QWidget::close);
    QTimer::singleShot(2000, qApp, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
}

} // namespace
