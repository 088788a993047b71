#include "menu/metar/TWSKYMETARDecoders.h"

#include <cmath>
#include <cstddef>
#include <string_view>

namespace {

constexpr double hectopascalsPerInch = 33.8639;
constexpr double knotsPerMetreSecond = 1.9438444;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
int digit(char c)
{
    return c - '0';
}

std::string_view textOf(const char *text)
{
    return text ? std::string_view(text) : std::string_view();
}

// True when the '/' at `slash` ends a temperature group: a blank or 'M', then two digits.
bool closesTemperatureGroup(std::string_view text, std::size_t slash)
{
    return slash >= 3 && (isBlank(text[slash - 3]) || text[slash - 3] == 'M')
        && isDigit(text[slash - 2]) && isDigit(text[slash - 1]);
}

// Position of the first '/' at or after `from` that ends a temperature group, or npos.
std::size_t findTemperatureGroup(std::string_view text, std::size_t from)
{
    for (std::size_t slash = text.find('/', from); slash != std::string_view::npos;
         slash = text.find('/', slash + 1)) {
        if (closesTemperatureGroup(text, slash))
            return slash;
    }
    return std::string_view::npos;
}

bool startsWithDigits(std::string_view text, std::size_t count)
{
    if (text.size() < count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isDigit(text[i]))
            return false;
    }
    return true;
}

bool isDayTimeGroup(std::string_view field)
{
    return field.size() == 7 && startsWithDigits(field, 6) && field[6] == 'Z';
}

// Words that may stand between the station and the wind without being the wind.
bool precedesWind(std::string_view field)
{
    return field == "AUTO" || field == "COR" || isDayTimeGroup(field);
}

// The wind group: the third blank-separated field, or the next one after an AUTO or COR
// marker. A leading "METAR" or "SPECI" word does not count, and a day-and-time group ("061950Z")
// is never the wind, wherever a feed puts it ("AUTO LSZL 061950Z 10002KT"). The report ends at
// the first CR or LF.
std::string_view windField(std::string_view text)
{
    text = text.substr(0, text.find_first_of("\r\n"));
    std::size_t pos = 0;
    std::size_t index = 0;
    bool leading = true;
    while (pos < text.size()) {
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
        if (pos == text.size())
            break;
        const std::size_t start = pos;
        while (pos < text.size() && !isBlank(text[pos]))
            ++pos;
        const std::string_view field = text.substr(start, pos - start);
        if (leading && (field == "METAR" || field == "SPECI"))
            continue;
        leading = false;
        if (index++ >= 2 && !precedesWind(field))
            return field;
    }
    return {};
}

} // namespace

std::int32_t TWSKYMETARDecoders::temperatureForMETARText(const char *text)
{
    const std::string_view report = textOf(text);
    const std::size_t slash = findTemperatureGroup(report, 0);
    // No group at all is "not available", never a plausible 0 degrees.
    if (slash == std::string_view::npos)
        return TWSKYMETARNotAvailable;
    const std::int32_t degrees = 10 * digit(report[slash - 2]) + digit(report[slash - 1]);
    return report[slash - 3] == 'M' ? -degrees : degrees;
}

float TWSKYMETARDecoders::altimeterForMETARText(const char *text)
{
    const std::string_view report = textOf(text);
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = findTemperatureGroup(report, from);
        if (slash == std::string_view::npos)
            return 0.0f;
        std::size_t pos = slash;
        while (pos < report.size() && !isBlank(report[pos]))
            ++pos;
        while (pos < report.size() && isBlank(report[pos]))
            ++pos;
        if (pos == report.size())
            return 0.0f;
        const char group = report[pos];
        const std::string_view value = report.substr(pos + 1);
        if ((group == 'Q' || group == 'A') && startsWithDigits(value, 4)) {
            const int v = 1000 * digit(value[0]) + 100 * digit(value[1]) + 10 * digit(value[2])
                + digit(value[3]);
            return static_cast<float>(group == 'Q' ? v / hectopascalsPerInch : v / 100.0);
        }
        from = pos + 1;
    }
}

float TWSKYMETARDecoders::qnhForMETARText(const char *text)
{
    const float inches = altimeterForMETARText(text);
    return inches > 0.0f ? static_cast<float>(inches * hectopascalsPerInch) : inches;
}

std::int32_t TWSKYMETARDecoders::windSpeedForMETARText(const char *text)
{
    const std::string_view field = windField(textOf(text));
    const bool knots = field.find("KT") != std::string_view::npos;
    const bool metresPerSecond = !knots && field.find("MPS") != std::string_view::npos;
    const bool kilometresPerHour
        = !knots && !metresPerSecond && field.find("KMH") != std::string_view::npos;
    if (!(knots || metresPerSecond || kilometresPerHour) || !startsWithDigits(field, 5))
        return TWSKYMETARNotAvailable;
    int speed = 10 * digit(field[3]) + digit(field[4]);
    // A storm's three-digit speed ("270115KT") is read whole rather than cut to its first two.
    if (field.size() > 5 && isDigit(field[5]))
        speed = 10 * speed + digit(field[5]);
    double inKnots = speed;
    if (metresPerSecond)
        inKnots = speed * knotsPerMetreSecond;
    else if (kilometresPerHour)
        inKnots = speed / 3.6 * knotsPerMetreSecond;
    return static_cast<std::int32_t>(std::lround(inKnots));
}

std::int32_t TWSKYMETARDecoders::windDirForMETARText(const char *text)
{
    const std::string_view field = windField(textOf(text));
    if (field.starts_with("VRB"))
        return -1;
    if (!startsWithDigits(field, 5))
        return TWSKYMETARNotAvailable;
    return 100 * digit(field[0]) + 10 * digit(field[1]) + digit(field[2]);
}
