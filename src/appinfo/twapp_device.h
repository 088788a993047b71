// Read-only facts about the machine: its device ID, model, operating system and memory.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// The fixed device ID of a machine with neither a host UUID nor a usable network interface.
inline constexpr const char *TWAPP_FALLBACK_DEVICE_ID = "9A4A03383E8338FF";

// What the device ID rule needs of one network interface.
struct twapp_interface_s {
    QString name;
    QByteArray hardwareAddress; // the link-layer address bytes, empty when there is none
    bool canBroadcast = false;
};

// 32 upper-case hex digits from the host UUID; failing that 16 digits from the hardware address
// of "en0" or else of the first broadcast interface with a six-byte address; failing both, the
// fixed ID. Computed once per process.
const QString &twapp_device_id();
// The rule itself, over a host UUID text (empty when unknown) and the interface list.
QString twapp_device_id_from(
    const QByteArray &hostUuid, const QList<twapp_interface_s> &interfaces);

// The machine model string (the CPU architecture), read once.
const QString &twapp_device_model();
// The operating system's product name and version, read once.
QString twapp_system_name();
QString twapp_system_version();

// Total physical memory in bytes, 0 when unknown; cached after the first success.
std::uint64_t twapp_memory_size();
// Memory in bytes the system can hand out without swapping, 0 when unknown.
std::uint64_t twapp_free_memory();
// Whether a block of the given size can be had.
bool twapp_reserve_memory(std::uint64_t size);
// Logs the process's resident memory through "rcdu.appinfo" (info level).
void twapp_log_memory();
