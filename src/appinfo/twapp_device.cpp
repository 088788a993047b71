#include "appinfo/twapp_device.h"
#include "appinfo/Logging.h"

#include <QNetworkInterface>
#include <QSysInfo>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

// Any fixed values serve: the ID is only ever compared with itself. Entries 1 to 6, 10 and 13
// (counted from 1) are used.
constexpr std::array<std::uint8_t, 14> deviceIdMask
    = {0x5C, 0x37, 0xA1, 0x0E, 0x94, 0xD2, 0x6B, 0x1F, 0xC8, 0x73, 0x2A, 0xE5, 0x48, 0xB6};

QString hexByte(std::uint8_t byte)
{
    return QStringLiteral("%1").arg(uint(byte), 2, 16, QLatin1Char('0')).toUpper();
}

// The 16 bytes of a host UUID, written with or without dashes, as 32 upper-case digits; empty
// when the text is no UUID.
QString uuidDigits(const QByteArray &hostUuid)
{
    QByteArray digits = hostUuid.trimmed();
    digits.replace('-', QByteArray());
    if (digits.size() != 32)
        return {};
    for (const char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    }
    return QString::fromLatin1(digits.toUpper());
}

QString hardwareAddressId(const QByteArray &address)
{
    const auto byte = [&](int k) { return static_cast<std::uint8_t>(address[k - 1]); };
    QString id;
    for (int k = 1; k <= 6; ++k) {
        id += hexByte(byte(k) ^ deviceIdMask[k - 1]);
        if (k == 3 || k == 6)
            id += hexByte(byte(k) ^ deviceIdMask[k + 6]);
    }
    return id;
}

QList<twapp_interface_s> systemInterfaces()
{
    QList<twapp_interface_s> interfaces;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        QByteArray address;
        for (const QString &part : interface.hardwareAddress().split(QLatin1Char(':'))) {
            bool ok = false;
            const uint value = part.toUInt(&ok, 16);
            if (ok && value <= 0xFF)
                address.append(static_cast<char>(value));
        }
        interfaces.append({interface.name(), address,
            interface.flags().testFlag(QNetworkInterface::CanBroadcast)});
    }
    return interfaces;
}

// A field of /proc/meminfo in bytes, 0 when it cannot be read.
std::uint64_t meminfoBytes(const char *field)
{
    std::FILE *file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return 0;
    std::uint64_t kilobytes = 0;
    char line[256];
    const std::size_t fieldLength = std::strlen(field);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, field, fieldLength) == 0 && line[fieldLength] == ':') {
            unsigned long long value = 0;
            if (std::sscanf(line + fieldLength + 1, "%llu", &value) == 1)
                kilobytes = value;
            break;
        }
    }
    std::fclose(file);
    return kilobytes * 1024;
}

} // namespace

QString twapp_device_id_from(const QByteArray &hostUuid, const QList<twapp_interface_s> &interfaces)
{
    const QString fromUuid = uuidDigits(hostUuid);
    if (!fromUuid.isEmpty())
        return fromUuid;
    // The rule reads six address bytes, so a shorter address never qualifies.
    const auto usable = [](const twapp_interface_s &i) { return i.hardwareAddress.size() >= 6; };
    for (const twapp_interface_s &interface : interfaces) {
        if (interface.name == QLatin1String("en0") && usable(interface))
            return hardwareAddressId(interface.hardwareAddress);
    }
    for (const twapp_interface_s &interface : interfaces) {
        if (interface.canBroadcast && usable(interface))
            return hardwareAddressId(interface.hardwareAddress);
    }
    return QString::fromLatin1(TWAPP_FALLBACK_DEVICE_ID);
}

const QString &twapp_device_id()
{
    static const QString id = twapp_device_id_from(QSysInfo::machineUniqueId(), systemInterfaces());
    return id;
}

const QString &twapp_device_model()
{
    static const QString model = QSysInfo::currentCpuArchitecture();
    return model;
}

QString twapp_system_name()
{
    // Qt reads the system's release file at each call, and every request asks.
    static const QString name = QSysInfo::productType();
    return name;
}

QString twapp_system_version()
{
    static const QString version = QSysInfo::productVersion();
    return version;
}

std::uint64_t twapp_memory_size()
{
    static std::atomic<std::uint64_t> size = 0;
    if (size == 0)
        size = meminfoBytes("MemTotal");
    return size;
}

std::uint64_t twapp_free_memory()
{
    // The available figure counts the caches the kernel would drop for a new block, which is
    // what a probe by touching pages would otherwise find out.
    const std::uint64_t available = meminfoBytes("MemAvailable");
    return available ? available : meminfoBytes("MemFree");
}

bool twapp_reserve_memory(std::uint64_t size)
{
    return twapp_free_memory() > size;
}

void twapp_log_memory()
{
    std::FILE *file = std::fopen("/proc/self/statm", "r");
    unsigned long long totalPages = 0;
    unsigned long long residentPages = 0;
    const bool read = file && std::fscanf(file, "%llu %llu", &totalPages, &residentPages) == 2;
    const int error = errno;
    if (file)
        std::fclose(file);
    if (!read) {
        qCWarning(rcduAppinfo, "Error reading /proc/self/statm: %s", std::strerror(error));
        return;
    }
    const auto pageSize = static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
    qCInfo(rcduAppinfo, "Memory in use (in bytes): %llu", residentPages * pageSize);
}
