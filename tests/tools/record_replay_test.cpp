// A session with the simulator stand-in recorded by the application, then played back by the
// stand-in to a fresh application: the screen ends the same, pixel for pixel.
#include "fmc_sim_process.h"
#include "render_support.h"

#include "bus/twmp_net.h"
#include "controller/TWRCDUMainViewController.h"
#include "panel/TWRCDUScreen.h"
#include "ui/UIView.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Upper bound in milliseconds for any condition a test waits on.
constexpr int kWaitMs = 20'000;

// The application's controller on loopback, following the stand-in.
class Application {
public:
    // Shuts down any bus left from an earlier instance, so the new controller starts on a fresh
    // one. The call to view() makes the view exist before the first tick or screenshot.
    Application()
    {
        twmp_net_shutdown();
        controller_
            = std::make_unique<TWRCDUMainViewController>(TWRCDUEndpoints {"127.0.0.1", 0, 0});
        controller_->view();
    }
    // The controller is destroyed before the bus is shut down, the reverse of the order in the
    // constructor.
    ~Application()
    {
        controller_.reset();
        twmp_net_shutdown();
    }

    TWRCDUMainViewController &controller() { return *controller_; }
    // The port is read from the running bus, so this only works once the controller exists.
    QString busAddress() const { return "127.0.0.1:" + QString::number(twmp_net_local_port()); }

    // Drives the controller's showTime and the event loop until done() holds or kWaitMs passes.
    // Each idle wait is capped at 5 ms, so the controller keeps ticking.
    bool tickUntil(const std::function<bool()> &done)
    {
        const QDeadlineTimer deadline(kWaitMs);
        while (!deadline.hasExpired()) {
            controller_->showTime();
            QCoreApplication::processEvents();
            if (done())
                return true;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        return false;
    }

    void follow(FmcSimProcess &sim)
    {
        const QString target = "127.0.0.1:" + sim.waitForLine("port ").mid(5);
        ASSERT_TRUE(tickUntil([&] {
            controller_->selectTarget(target);
            return controller_->hasActiveTarget();
        }));
    }

    // A row with no text gives an empty optional and counts as not containing the text.
    bool rowContains(int row, const char *text) const
    {
        const std::optional<QString> line
            = controller_->fmc()->screen()->textAtRow(static_cast<uint8_t>(row));
        return line && line->contains(QLatin1String(text));
    }

    QImage screenshot()
    {
        // A few more passes, so that everything that arrived is drawn.
        for (int pass = 0; pass < 5; ++pass) {
            // Ticking as well as processing events lets the controller draw anything that arrived
            // late.
            controller_->showTime();
            QCoreApplication::processEvents();
        }
        return renderWidget(*controller_->view());
    }

private:
    std::unique_ptr<TWRCDUMainViewController> controller_;
};

TEST(RecordReplay, AReplayedSessionEndsOnTheSameScreen)
{
    // Settings are written as INI files under the temporary folder, so the test does not touch the
    // user's own settings.
    QTemporaryDir dir;
    QCoreApplication::setOrganizationName(QStringLiteral("Remote CDU Tests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    const QString recording = dir.filePath("session.rcdurec");

    QImage recorded;
    {
        // The recording application lives in its own scope, so its controller and bus are torn
        // down, and the recording finished, before the replay starts.
        Application app;
        app.controller().recordStream(recording);
        FmcSimProcess sim({"--to", app.busAddress()});
        app.follow(sim);
        // Waits for the first page to show before any key is sent.
        ASSERT_TRUE(app.tickUntil([&] { return app.rowContains(12, "POS INIT>"); }));
        // Past the first page: POS INIT, three letters refused as an airport (the MSG light).
        for (const uint32_t key : {0x36u, 0x6Au, 0x72u, 0x64u, 0x22u})
            app.controller().fmcButtonPressed(QVariant::fromValue(0x21001F00u + key));
        // The expected end state is the refused entry shown on row 13.
        ASSERT_TRUE(app.tickUntil([&] { return app.rowContains(13, "INVALID ENTRY"); }));
        recorded = app.screenshot();
    }

    Application app;
    // Plays the recording back at four times its speed to a new application that never saw the
    // live session.
    FmcSimProcess sim({"--to", app.busAddress(), "--replay", recording, "--speed", "4"});
    app.follow(sim);
    ASSERT_TRUE(app.tickUntil([&] { return sim.printed("replay done"); }));
    const QImage replayed = app.screenshot();
    // Counts the pixels that differ, so a failure reports how much of the screen changed rather
    // than stopping at the first pixel.
    ASSERT_EQ(replayed.size(), recorded.size());
    int differing = 0;
    for (int y = 0; y < recorded.height(); ++y)
        for (int x = 0; x < recorded.width(); ++x)
            differing += recorded.pixel(x, y) != replayed.pixel(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(app.rowContains(13, "INVALID ENTRY"));
}

} // namespace
