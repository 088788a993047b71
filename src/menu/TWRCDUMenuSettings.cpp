/*
 * Reads and writes the menu's remembered settings through a default-constructed QSettings under
 * fixed keys. Readers turn anything missing, empty, unparsable or out of range into nullopt or an
 * empty text, and log a warning for a stored value that is wrong. Writers go through
 * twapp_store_setting and log only when it fails. Addresses are stored as text from
 * TWRCDUCallEntry::addressText and read back with its parseAddress, so those two must agree on the
 * format.
 */
#include "menu/TWRCDUMenuSettings.h"

#include "core/TWSettings.h"
#include "menu/Logging.h"
#include "menu/TWRCDUCallEntry.h"

#include <QSettings>

namespace TWRCDUMenuSettings {

namespace {

const QString callAddressKey = QStringLiteral("TWRCDUCALLADDR");
const QString callPortKey = QStringLiteral("TWRCDUCALLPORT");
const QString metarIcaoKey = QStringLiteral("TWRCDUMETARICAO");
const QString lastKindKey = QStringLiteral("TWRCDULASTKIND");
const QString lastHostKey = QStringLiteral("TWRCDULASTHOST");
const QString autoSelectKey = QStringLiteral("TWRCDUAUTOSELECT");

// A stored text; an empty one reads as absent.
std::optional<QString> storedText(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    // A value of another type, such as a number, counts as absent just like the empty text.
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

void store(const QString &key, const QVariant &value)
{
    if (!twapp_store_setting(key, value))
        qCWarning(rcduMenu) << "could not store" << key << "in" << QSettings().fileName();
}

std::optional<std::uint32_t> storedAddress(const QString &key)
{
    const std::optional<QString> text = storedText(QSettings(), key);
    if (!text)
        return std::nullopt;
    const std::optional<std::uint32_t> address
        = TWRCDUCallEntry::parseAddress(text->toLatin1().constData());
    // A stored address that is present but does not parse gets a warning; an absent one does not.
    if (!address)
        qCWarning(rcduMenu) << "stored" << key << *text << "is not an address";
    return address;
}

// A stored number from first to last; nothing when none is stored or it is out of range.
std::optional<std::uint32_t> storedNumber(
    const QString &key, std::uint32_t first, std::uint32_t last, const char *what)
{
    const QVariant value = QSettings().value(key);
    if (!value.isValid())
        return std::nullopt;
    // An INI file gives the number back as text.
    bool isNumber = false;
    const qlonglong number = value.toLongLong(&isNumber);
    // For example, a stored port of "70000" parses but is above 65535, so it is logged and
    // ignored; "abc" fails the parse and is treated the same way.
    if (!isNumber || number < first || number > last) {
        qCWarning(rcduMenu) << "stored" << what << value << "is out of range";
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(number);
}

} // namespace

std::optional<std::uint32_t> callAddress()
{
    return storedAddress(callAddressKey);
}

void storeCallAddress(std::uint32_t address)
{
    store(callAddressKey, QString::fromStdString(TWRCDUCallEntry::addressText(address)));
}

std::optional<std::uint32_t> callPort()
{
    return storedNumber(callPortKey, 1, 65535, "call port");
}

void storeCallPort(std::uint32_t port)
{
    store(callPortKey, port);
}

std::optional<LastTarget> lastTarget()
{
    const std::optional<std::uint32_t> kind = storedNumber(lastKindKey, 0, 0xFF, "target kind");
    const std::optional<std::uint32_t> address = storedAddress(lastHostKey);
    // Kind and host are only useful together, so if either one is missing the whole target is
    // dropped.
    if (!kind || !address)
        return std::nullopt;
    return LastTarget {*kind, *address};
}

void storeLastTarget(const LastTarget &target)
{
    store(lastKindKey, target.kind);
    store(lastHostKey, QString::fromStdString(TWRCDUCallEntry::addressText(target.address)));
}

bool autoSelect()
{
    // A stored value goes through QVariant::toBool, so text read back from an INI file such as
    // "false" or "0" reads as off.
    return QSettings().value(autoSelectKey, true).toBool();
}

void storeAutoSelect(bool on)
{
    store(autoSelectKey, on);
}

QString metarIcao()
{
    const std::optional<QString> icao = storedText(QSettings(), metarIcaoKey);
    // A stored text of any other length, for example the three-letter "JFK", reads as no airport.
    return icao && icao->size() == 4 ? *icao : QString();
}

void storeMetarIcao(const QString &icao)
{
    store(metarIcaoKey, icao);
}

} // namespace TWRCDUMenuSettings
