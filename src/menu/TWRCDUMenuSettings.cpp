#include "menu/TWRCDUMenuSettings.h"

#include "menu/Logging.h"
#include "menu/TWRCDUCallEntry.h"

#include <QSettings>

namespace TWRCDUMenuSettings {

namespace {

const QString callAddressKey = QStringLiteral("TWRCDUCALLADDR");
const QString callPortKey = QStringLiteral("TWRCDUCALLPORT");
const QString metarIcaoKey = QStringLiteral("TWRCDUMETARICAO");

// A stored text; an empty one reads as absent.
std::optional<QString> storedText(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

void store(const QString &key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qCWarning(rcduMenu) << "could not store" << key << "in" << settings.fileName();
}

} // namespace

std::optional<std::uint32_t> callAddress()
{
    const std::optional<QString> text = storedText(QSettings(), callAddressKey);
    if (!text)
        return std::nullopt;
    const std::optional<std::uint32_t> address
        = TWRCDUCallEntry::parseAddress(text->toLatin1().constData());
    if (!address)
        qCWarning(rcduMenu) << "stored call address" << *text << "is not an address";
    return address;
}

void storeCallAddress(std::uint32_t address)
{
    store(callAddressKey, QString::fromStdString(TWRCDUCallEntry::addressText(address)));
}

std::optional<std::uint32_t> callPort()
{
    const QVariant value = QSettings().value(callPortKey);
    if (!value.isValid())
        return std::nullopt;
    // An INI file gives the number back as text.
    bool isNumber = false;
    const qlonglong port = value.toLongLong(&isNumber);
    if (!isNumber || port < 1 || port > 65535) {
        qCWarning(rcduMenu) << "stored call port" << value << "is not a port";
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(port);
}

void storeCallPort(std::uint32_t port)
{
    store(callPortKey, port);
}

QString metarIcao()
{
    const std::optional<QString> icao = storedText(QSettings(), metarIcaoKey);
    return icao && icao->size() == 4 ? *icao : QString();
}

void storeMetarIcao(const QString &icao)
{
    store(metarIcaoKey, icao);
}

} // namespace TWRCDUMenuSettings
