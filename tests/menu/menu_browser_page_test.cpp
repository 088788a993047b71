// The BROWSER CDU page, with a stand-in for the server behind the menu's interface.
#include "menu/TWRCDUBrowserService.h"
#include "menu_test_support.h"
#include "panel/TWRCDUScreen.h"
#include "ui/UIImageView.h"

#include <QImage>

using namespace menu_test;

namespace {

class FakeService : public TWRCDUBrowserService {
public:
    bool isServing() const override { return serving; }
    void setServing(bool on) override { serving = on && problemText.isEmpty(); }
    QString address() const override { return QStringLiteral("192.168.1.20"); }
    quint16 port() const override { return 18400; }
    QString code() const override { return serving ? QStringLiteral("042917") : QString(); }
    int browserCount() const override { return browsers; }
    QString problem() const override { return problemText; }

    bool serving = false;
    int browsers = 0;
    QString problemText;
};

class MenuBrowserPage : public MenuTest {
protected:
    MenuBrowserPage() { TWRCDUBrowserService::setCurrent(&service); }
    ~MenuBrowserPage() override { TWRCDUBrowserService::setCurrent(nullptr); }

    // The QR code view on the screen, when one is shown.
    UIImageView *qrCode() const
    {
        for (auto *view : panel->screen()->findChildren<UIImageView *>()) {
            if (!view->isHidden())
                return view;
        }
        return nullptr;
    }

    FakeService service;
};

} // namespace

TEST_F(MenuBrowserPage, ShowsTheServerAndSwitchesItOnAndOff)
{
    started();
    press("MENU");
    EXPECT_EQ(row(10).trimmed(), "< BROWSER CDU");
    pressLeft(4);
    ASSERT_EQ(panel->fmcState(), TWRCDUAPPM::Browser);
    EXPECT_EQ(row(2).trimmed(), "<OFF");
    EXPECT_EQ(row(4).trimmed(), "18400");
    EXPECT_EQ(qrCode(), nullptr);

    pressLeft(0);
    EXPECT_TRUE(service.serving);
    EXPECT_EQ(row(2).trimmed(), "<ON");
    EXPECT_EQ(row(6).trimmed(), "042917");
    EXPECT_EQ(row(8).trimmed(), "0");
    EXPECT_EQ(row(11).trimmed(), "192.168.1.20:18400");
    UIImageView *code = qrCode();
    ASSERT_NE(code, nullptr);
    // Square, dark modules on white: a QR code, not an empty picture.
    const QImage image = code->image().toImage();
    EXPECT_EQ(image.width(), image.height());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_GT(image.width(), 25 * 2);

    // A browser pairs: the page follows at the next tick.
    service.browsers = 2;
    panel->showTime(nullptr);
    EXPECT_EQ(row(8).trimmed(), "2");

    // Another page takes the QR code away with it.
    press("IDENT");
    EXPECT_EQ(qrCode(), nullptr);
}

TEST_F(MenuBrowserPage, APortInUseIsShownAndServingStaysOff)
{
    service.problemText = QStringLiteral("PORT 18400 IN USE");
    started();
    press("MENU");
    pressLeft(4);
    pressLeft(0);
    EXPECT_FALSE(service.serving);
    EXPECT_EQ(row(2).trimmed(), "<OFF");
    EXPECT_EQ(row(11).trimmed(), "PORT 18400 IN USE");
}

TEST_F(MenuBrowserPage, WithoutAServerThePageSaysSo)
{
    TWRCDUBrowserService::setCurrent(nullptr);
    started();
    press("MENU");
    pressLeft(4);
    EXPECT_EQ(row(2).trimmed(), "NOT IN THIS BUILD");
    pressLeft(0);
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::Browser);
}
