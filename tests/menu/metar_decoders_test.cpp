#include "menu/metar/TWSKYMETARDecoders.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::int32_t NA = TWSKYMETARNotAvailable;

struct Report {
    const char *text;
    std::int32_t temperature;
    std::int32_t windDirection;
    std::int32_t windSpeed;
    float inchesOfMercury;
    float hectopascals;
};

const Report reports[] = {
    // US: knots, inches, visibility fraction before the temperature.
    {"KJFK 121651Z 27015KT 10SM FEW250 24/12 A2992", 24, 270, 15, 29.92f, 1013.21f},
    {"KORD 121651Z COR 31022G35KT 3/4SM -SN BR OVC008 M05/M07 A3012 RMK AO2", -5, 310, 22, 30.12f,
        1019.98f},
    {"PANC 121653Z 00000KT 10SM CLR M18/M21 A2998 RMK AO2 SLP160", -18, 0, 0, 29.98f, 1015.24f},
    {"KDEN 121653Z AUTO 36008KT 10SM OVC050 00/M03 A3001", 0, 360, 8, 30.01f, 1016.26f},
    // Europe: hectopascals, metres per second, runway visual range before the temperature.
    {"EGLL 121650Z AUTO 24008MPS 9999 M02/M05 Q1013", -2, 240, 16, 29.9139f, 1013.0f},
    {"EHAM 121655Z 22012KT 0800 R18C/1000N FG VV002 03/03 Q1025 NOSIG", 3, 220, 12, 30.2683f,
        1025.0f},
    {"LFPG 121700Z VRB03KT CAVOK 08/06 Q1021 NOSIG", 8, -1, NA, 30.1501f, 1021.0f},
    {"UUEE 121700Z 18036KMH 9999 SCT020 M12/M15 Q0998", -12, 180, 19, 29.4709f, 998.0f},
    // Blanks are runs of spaces and tabs.
    {"  LOWW\t121650Z \t 29020KT  9999   15/09\tQ1009", 15, 290, 20, 29.7958f, 1009.0f},
    // No temperature group: not available, and no pressure either since it is found after it.
    {"EDDF 121650Z 25010KT 9999 FEW030 Q1018", NA, 250, 10, 0.0f, 0.0f},
    // A storm: the three-digit speed is read whole; the gust is not read.
    {"KMIA 121651Z 090105G130KT 1/4SM +RA 26/25 A2890", 26, 90, 105, 28.90f, 978.67f},
    // A day-and-time group is never the wind, and a leading report type is skipped.
    {"AUTO LSZL 061950Z 10002KT 9999 NCD 12/08 Q1021", 12, 100, 2, 30.1501f, 1021.0f},
    {"METAR KJFK 121651Z 27015KT 10SM FEW250 24/12 A2992", 24, 270, 15, 29.92f, 1013.21f},
    {"SPECI KDEN 121653Z AUTO 36008KT 10SM OVC050 00/M03 A3001", 0, 360, 8, 30.01f, 1016.26f},
    {"METAR LSZH 061950Z COR AUTO 24004KT 9999 13/07 Q1020", 13, 240, 4, 30.1206f, 1020.0f},
    // Too few fields, or none.
    {"KJFK 121651Z", NA, NA, NA, 0.0f, 0.0f},
    {"", NA, NA, NA, 0.0f, 0.0f},
};

TEST(METARDecoders, ReadEveryValueOfRealReports)
{
    for (const Report &r : reports) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(TWSKYMETARDecoders::temperatureForMETARText(r.text), r.temperature);
        EXPECT_EQ(TWSKYMETARDecoders::windDirForMETARText(r.text), r.windDirection);
        EXPECT_EQ(TWSKYMETARDecoders::windSpeedForMETARText(r.text), r.windSpeed);
        EXPECT_NEAR(TWSKYMETARDecoders::altimeterForMETARText(r.text), r.inchesOfMercury, 1e-3);
        EXPECT_NEAR(TWSKYMETARDecoders::qnhForMETARText(r.text), r.hectopascals, 0.01);
    }
}

TEST(METARDecoders, NullTextHoldsNothing)
{
    EXPECT_EQ(TWSKYMETARDecoders::temperatureForMETARText(nullptr), NA);
    EXPECT_EQ(TWSKYMETARDecoders::windDirForMETARText(nullptr), NA);
    EXPECT_EQ(TWSKYMETARDecoders::windSpeedForMETARText(nullptr), NA);
    EXPECT_EQ(TWSKYMETARDecoders::altimeterForMETARText(nullptr), 0.0f);
    EXPECT_EQ(TWSKYMETARDecoders::qnhForMETARText(nullptr), 0.0f);
}

TEST(METARDecoders, TemperatureGroupNeedsBlankOrMinusThenTwoDigits)
{
    const struct {
        const char *text;
        std::int32_t temperature;
    } cases[] = {
        {"12/", NA}, // fewer than three characters before the '/'
        {" 12/", 12},
        {"M05/M07", -5},
        {"M00/M01", 0},
        {"X12/ 07/", 7}, // the first '/' closes no group, the second does
        {"R18C/1000 1/2SM 5/ 09/", 9},
        {"/", NA},
        {"KJFK 24/", 24},
        {"KJFK 2/4", NA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TWSKYMETARDecoders::temperatureForMETARText(c.text), c.temperature);
    }
}

TEST(METARDecoders, PressureGroupFollowsATemperatureGroup)
{
    const struct {
        const char *text;
        float inches;
    } cases[] = {
        {" 24/12 A2992", 29.92f},
        {" 24/12", 0.0f}, // text ends before a blank
        {" 24/12   ", 0.0f}, // text ends after the blanks
        {" 24/12 Q101", 0.0f}, // three digits only
        {" 24/12 A29X2 RMK 07/05 Q1013", 29.9139f}, // a bad group: the scan goes on
        {" 24/12 RMK", 0.0f},
        {" 24/12 X2992 07/05 A3001", 30.01f}, // only Q and A name a pressure
        {" 24/12 Q0000", 0.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(TWSKYMETARDecoders::altimeterForMETARText(c.text), c.inches, 1e-3);
    }
    // Both ways in double precision, narrowed once each.
    EXPECT_NEAR(TWSKYMETARDecoders::qnhForMETARText(" 10/05 Q1013"), 1013.0f, 1e-3);
}

TEST(METARDecoders, WindComesFromTheThirdFieldOrTheFourthAfterAMarker)
{
    const struct {
        const char *text;
        std::int32_t direction;
        std::int32_t speed;
    } cases[] = {
        {"EGLL 121650Z 24008KT", 240, 8},
        {"EGLL 121650Z AUTO 24008KT", 240, 8},
        {"EGLL 121650Z COR 24008KT", 240, 8},
        {"EGLL 121650Z AUTOX 24008KT", NA, NA}, // only the exact markers are skipped
        {"EGLL 121650Z AUTO", NA, NA},
        {"EGLL 121650Z 24008", 240, NA}, // no unit
        {"EGLL 121650Z 2400KT", NA, NA}, // four digits
        {"EGLL 121650Z VRB03KT", -1, NA},
        {"EGLL 121650Z 00000KT", 0, 0},
        {"EGLL 121650Z 24099MPS", 240, 192},
        {"EGLL 121650Z 24001KMH", 240, 1}, // 0.54 kt, rounded up
        {"EGLL 121650Z\r\n24008KT", NA, NA}, // the report ends at the line break
        {"EGLL 121650Z 24008KT\r\n", 240, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TWSKYMETARDecoders::windDirForMETARText(c.text), c.direction);
        EXPECT_EQ(TWSKYMETARDecoders::windSpeedForMETARText(c.text), c.speed);
    }
}

} // namespace
