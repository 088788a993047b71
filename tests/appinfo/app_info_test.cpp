/*
 * Checks how the application's identity is derived: version strings packed into three bytes, the
 * fixed name and ID, and a code that joins the ID with the packed version.
 */
#include "appinfo/TWAPP.h"

#include <gtest/gtest.h>

// Each component fills one byte, so 300 becomes 0x2C. Components past the third are dropped, and
// missing ones count as zero. Leading digits are read, so "1b" gives 1 and "x" gives 0, and empty
// text packs to 0.
TEST(AppInfo, PacksTheFirstThreeVersionComponents)
{
    const struct {
        const char *text;
        uint32_t packed;
    } cases[] = {
        {"3", 0x030000},
        {"1.2", 0x010200},
        {"1.2.300", 0x01022C},
        {"2.10.3.7", 0x020A03},
        {"1b.x.7rc", 0x010007},
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TWAPP::packedVersion(QString::fromLatin1(c.text)), c.packed) << c.text;
}

// The application code carries the ID 3 in its top byte and the packed version in its lower 24
// bits. A bundle identifier it does not know maps to ID 0.
TEST(AppInfo, NamesThisApplicationAndCodesItThree)
{
    EXPECT_EQ(TWAPP::applicationName(), QStringLiteral("Remote CDU"));
    EXPECT_EQ(TWAPP::applicationID(), 3u);
    EXPECT_EQ(TWAPP::applicationVersionName(), TWAPP::applicationVersionString());
    EXPECT_EQ(TWAPP::applicationCode() >> 24, 3u);
    EXPECT_EQ(TWAPP::applicationCode() & 0xFFFFFFu, TWAPP::applicationVersion());
    EXPECT_EQ(TWAPP::applicationIDForBundleIdentifier(QStringLiteral("org.example.Other")), 0u);
}
