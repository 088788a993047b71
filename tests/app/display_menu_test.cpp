// The Display menu and the shared display settings it changes and follows.
#include "app/TWRCDUDisplayMenu.h"
#include "panel/TWRCDUDisplaySettings.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test points QSettings at its own temporary INI folder and reloads the shared settings from
// it. The settings object outlives the tests, so without the reload one test's changes would carry
// into the next.
class DisplayMenu : public testing::Test {
protected:
    void SetUp() override
    {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
        settings.reload();
    }

    // Looks at top-level entries and one level of submenus, matching exact text. On a miss it
    // records a failure and returns null.
    QAction *entry(const QString &title) const
    {
        for (QAction *action : menu.actions()) {
            if (action->text() == title)
                return action;
            if (action->menu()) {
                for (QAction *inner : action->menu()->actions()) {
                    if (inner->text() == title)
                        return inner;
                }
            }
        }
        ADD_FAILURE() << "no entry " << title.toStdString();
        return nullptr;
    }

    QTemporaryDir settingsFolder;
    TWRCDUDisplaySettings &settings = *TWRCDUDisplaySettings::shared();
    TWRCDUDisplayMenu menu;
};

TEST_F(DisplayMenu, EntriesChangeTheSettings)
{
    // Each Brighter or Dimmer step moves the brightness by 0.05: 0.5 becomes 0.55, and two dimmer
    // steps give 0.45. EXPECT_NEAR allows for floating-point rounding.
    settings.setScreenBrightness(0.5);
    EXPECT_EQ(entry("Brighter Screen")->shortcut(), QKeySequence("Ctrl+]"));
    EXPECT_EQ(entry("Dimmer Screen")->shortcut(), QKeySequence("Ctrl+["));
    entry("Brighter Screen")->trigger();
    EXPECT_NEAR(settings.screenBrightness(), 0.55, 1e-9);
    entry("Dimmer Screen")->trigger();
    entry("Dimmer Screen")->trigger();
    EXPECT_NEAR(settings.screenBrightness(), 0.45, 1e-9);

    // Each toggle starts from its default, so a single trigger flips it. Night starts off, while
    // key click and line-select keys start on.
    entry("Night Bezel")->trigger();
    EXPECT_TRUE(settings.night());
    entry("Key Click")->trigger();
    EXPECT_FALSE(settings.keyClick());
    entry("Press Line-Select Keys on the Screen")->trigger();
    EXPECT_FALSE(settings.screenLineKeys());
    // A volume entry sets that exact fraction: "25 %" gives 0.25.
    entry("25 %")->trigger();
    EXPECT_DOUBLE_EQ(settings.keyClickVolume(), 0.25);
}

TEST_F(DisplayMenu, ChecksFollowTheSettingsWhereverTheyChange)
{
    // The checks are read straight after the setters, with no event pass between, so the menu must
    // follow the settings during those calls.
    EXPECT_FALSE(entry("Night Bezel")->isChecked());
    EXPECT_TRUE(entry("Key Click")->isChecked());
    EXPECT_TRUE(entry("100 %")->isChecked());
    settings.setNight(true);
    settings.setKeyClick(false);
    settings.setKeyClickVolume(0.5);
    EXPECT_TRUE(entry("Night Bezel")->isChecked());
    EXPECT_FALSE(entry("Key Click")->isChecked());
    // The volume entries act as one choice: checking 50 % unchecks 100 %.
    EXPECT_TRUE(entry("50 %")->isChecked());
    EXPECT_FALSE(entry("100 %")->isChecked());
}

} // namespace
