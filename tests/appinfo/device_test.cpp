/*
 * Checks the device ID, which is built from the host UUID text when that parses, otherwise from
 * one interface's six-byte hardware address, otherwise from a fixed value. It also checks the
 * system facts and memory figures, and the memory log line that only appears when its logging
 * category is enabled. The ID tests call twapp_device_id_from with made-up UUID text and interface
 * lists, so they do not depend on the machine. Only the whole-run and system tests read the real
 * host.
 */
#include "appinfo/twapp_device.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Builds one interface entry from its name, its hardware address bytes and whether it can
// broadcast.
twapp_interface_s interface(const char *name, QByteArray address, bool canBroadcast)
{
    return {QString::fromLatin1(name), std::move(address), canBroadcast};
}

// Two different six-byte addresses and an all-zero one, which the masking test uses as a baseline.
const QByteArray zeroAddress(6, '\0');
const QByteArray someAddress("\x02\x42\xAC\x11\x00\x02", 6);
const QByteArray otherAddress("\x3C\x22\xFB\x01\x9A\x7E", 6);

// Turns a hex ID back into its bytes so tests can compare the IDs byte by byte.
QByteArray idBytes(const QString &id)
{
    return QByteArray::fromHex(id.toLatin1());
}

} // namespace

// Lower case, a trailing newline and dashes are all accepted, and each gives the same 32
// upper-case digits. When a UUID parses, the interface list is not used.
TEST(DeviceId, TakesTheHostUuidAsThirtyTwoUpperCaseDigits)
{
    const QString expected = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    for (const char *uuid : {"0123456789abcdef0123456789abcdef\n",
             "01234567-89AB-CDEF-0123-456789ABCDEF", "0123456789ABCDEF0123456789ABCDEF"}) {
        EXPECT_EQ(twapp_device_id_from(uuid, {interface("en0", someAddress, true)}), expected)
            << uuid;
    }
}

// An interface named en0 wins even when it cannot broadcast and is listed after a broadcast
// interface, but only if its address has six bytes. Otherwise the first broadcast interface with a
// six-byte address is used. If none qualifies, or the UUID text does not parse, the fixed ID is
// returned.
TEST(DeviceId, FallsBackToAHardwareAddressThenToTheFixedId)
{
    const QString fixed = QString::fromLatin1(TWAPP_FALLBACK_DEVICE_ID);
    EXPECT_EQ(fixed, QStringLiteral("9A4A03383E8338FF"));
    const QString fromSome = twapp_device_id_from({}, {interface("eth0", someAddress, true)});
    const QString fromOther = twapp_device_id_from({}, {interface("eth0", otherAddress, true)});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(fromSome).hasMatch());
    EXPECT_NE(fromSome, fromOther);

    const struct {
        const char *name;
        QByteArray uuid;
        QList<twapp_interface_s> interfaces;
        QString expected;
    } cases[] = {
        {"nothing at all", {}, {}, fixed},
        {"no UUID in the text", "not-a-uuid", {}, fixed},
        {"en0 before an earlier broadcast interface", {},
            {interface("eth0", otherAddress, true), interface("en0", someAddress, false)},
            fromSome},
        {"first broadcast interface", {},
            {interface("lo", zeroAddress, false), interface("eth0", someAddress, true),
                interface("eth1", otherAddress, true)},
            fromSome},
        {"en0 with a short address", {},
            {interface("en0", QByteArray("\x01\x02", 2), true),
                interface("eth1", otherAddress, true)},
            fromOther},
        {"no six-byte broadcast address", {},
            {interface("lo", zeroAddress, false), interface("ib0", QByteArray(4, '\x11'), true),
                interface("wg0", {}, true)},
            fixed},
    };
    for (const auto &c : cases)
        EXPECT_EQ(twapp_device_id_from(c.uuid, c.interfaces), c.expected) << c.name;
}

// XOR-ing each byte with the zero address's ID leaves the address byte it was masked with. Eight
// ID bytes are made from six address bytes by using bytes 2 and 5 twice, in the order shown.
TEST(DeviceId, MasksEachAddressByteAndRepeatsTheThirdAndSixth)
{
    // Against the ID of the zero address, each ID byte differs by the address byte it masks.
    const QByteArray masked
        = idBytes(twapp_device_id_from({}, {interface("en0", someAddress, true)}));
    const QByteArray mask
        = idBytes(twapp_device_id_from({}, {interface("en0", zeroAddress, true)}));
    ASSERT_EQ(masked.size(), 8);
    const int order[] = {0, 1, 2, 2, 3, 4, 5, 5};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(char(masked[i] ^ mask[i]), someAddress[order[i]]) << i;
}

// The same reference comes back on each call, so the ID is worked out once per run. It has 16
// digits when it comes from an address or the fixed value, and 32 when it comes from a UUID.
TEST(DeviceId, IsTheSameForTheWholeRun)
{
    const QString &first = twapp_device_id();
    EXPECT_EQ(&first, &twapp_device_id());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^([0-9A-F]{16}|[0-9A-F]{32})$")).match(first).hasMatch())
        << first.toStdString();
}

TEST(SystemInfo, NamesTheMachineAndItsSystem)
{
    EXPECT_FALSE(twapp_device_model().isEmpty());
    EXPECT_EQ(&twapp_device_model(), &twapp_device_model());
    EXPECT_FALSE(twapp_system_name().isEmpty());
    EXPECT_FALSE(twapp_system_version().isEmpty());
}

// The total must be above 64 MiB, and the free memory must lie between zero and the total.
// Reserving 1 MiB succeeds, while four times the total is refused.
TEST(SystemInfo, MemoryFiguresComeFromTheSystem)
{
    const std::uint64_t total = twapp_memory_size();
    const std::uint64_t free = twapp_free_memory();
    EXPECT_GT(total, 64u << 20);
    EXPECT_GT(free, 0u);
    EXPECT_LE(free, total);
    EXPECT_TRUE(twapp_reserve_memory(1 << 20));
    // More than the machine has is refused without being touched.
    EXPECT_FALSE(twapp_reserve_memory(total * 4));
}

namespace {

// A global, because a Qt message handler is a plain function with no context pointer.
QStringList loggedLines;

// Keeps only the messages of the rcdu.appinfo category, so other logging during the test is not
// counted.
void recordMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QLatin1String(context.category) == QLatin1String("rcdu.appinfo"))
        loggedLines.append(message);
}

} // namespace

// Under the default rules the first call logs nothing. Info logging is enabled only for the second
// call. The filter rules and the handler are restored before any ASSERT, so a failing ASSERT
// cannot leave them installed for later tests.
TEST(SystemInfo, LogsTheResidentMemoryOnlyWhenAsked)
{
    loggedLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    twapp_log_memory();
    EXPECT_TRUE(loggedLines.isEmpty()); // quiet by default
    QLoggingCategory::setFilterRules(QStringLiteral("rcdu.appinfo.info=true"));
    twapp_log_memory();
    QLoggingCategory::setFilterRules({});
    qInstallMessageHandler(previous);

    ASSERT_EQ(loggedLines.size(), 1);
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^Memory in use \\(in bytes\\): (\\d+)$"))
              .match(loggedLines.first());
    ASSERT_TRUE(match.hasMatch()) << loggedLines.first().toStdString();
    // The resident size the line reports must be more than 1 MiB.
    EXPECT_GT(match.captured(1).toULongLong(), 1u << 20);
}
