/*
 * Reports the application's identity from build-time macros, maps its bundle identifier to a
 * product code through a fixed table, and packs dotted version text into a 24-bit number;
 * applicationCode combines the product code and packed version into one word.
 */
#include "appinfo/TWAPP.h"

#include <QStringList>

#include <array>
#include <utility>

namespace {

// The product codes of the applications of the family, by bundle identifier.
constexpr std::array<std::pair<const char *, uint32_t>, 6> productCodes {{
    {"net.remotecdu.SkyServer", 1},
    {"net.remotecdu.SkyPlugin", 2},
    {RCDU_BUNDLE_IDENTIFIER, 3},
    {"net.remotecdu.RemoteCDU.iOS", 4},
    {"net.remotecdu.RemoteMCP", 5},
    {"net.remotecdu.RemoteEFIS", 6},
}};

// Stops at the first non-digit, so "3rc1" gives 3 and "beta" gives 0; unsigned wraparound on very
// long runs still leaves the low byte right.
uint32_t leadingNumber(const QString &text)
{
    uint32_t value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + uint32_t(c.unicode() - '0');
    }
    return value;
}

} // namespace

uint32_t TWAPP::applicationID()
{
    return applicationIDForBundleIdentifier(applicationBundleIdentifier());
}

QString TWAPP::applicationBundleIdentifier()
{
    return QStringLiteral(RCDU_BUNDLE_IDENTIFIER);
}

QString TWAPP::applicationVersionString()
{
    return QStringLiteral(RCDU_VERSION);
}

QString TWAPP::applicationVersionName()
{
    return applicationVersionString();
}

uint32_t TWAPP::applicationVersion()
{
    return packedVersion(applicationVersionString());
}

QString TWAPP::applicationName()
{
    return QStringLiteral(RCDU_DISPLAY_NAME);
}

uint32_t TWAPP::applicationCode()
{
    // For product code 3 and version "1.2.3" this gives 0x03010203.
    return (applicationID() << 24) | (applicationVersion() & 0xFFFFFFu);
}

uint32_t TWAPP::packedVersion(const QString &versionText)
{
    if (versionText.isEmpty())
        return 0;
    const QStringList components = versionText.split(QLatin1Char('.'));
    uint32_t packed = 0;
    for (qsizetype i = 0; i < 3; ++i) {
        // Only the low eight bits of each component count; a longer number wraps.
        const uint32_t component = i < components.size() ? leadingNumber(components[i]) : 0;
        // For "2.10.300": 0x02, then 0x020A, then 0x020A2C, since 300 & 0xFF is 0x2C.
        packed = (packed << 8) | (component & 0xFFu);
    }
    return packed;
}

uint32_t TWAPP::applicationIDForBundleIdentifier(const QString &bundleIdentifier)
{
    for (const auto &[identifier, code] : productCodes) {
        // An exact, case-sensitive match.
        if (bundleIdentifier == QLatin1String(identifier))
            return code;
    }
    return 0;
}
