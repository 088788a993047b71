#pragma once

#include <QString>

#include <cstdint>

// Read-only facts about the application: its product code, version and display name. The
// values come from the build (the project's name and version in CMake).
class TWAPP {
public:
    TWAPP() = delete;

    // The product code of the bundle identifier, from the table of related applications; 0 for
    // an identifier not in it.
    static uint32_t applicationID();
    static QString applicationBundleIdentifier();
    static QString applicationVersionString();
    static QString applicationVersionName();
    // The version text packed as 0x00MMmmpp (see packedVersion).
    static uint32_t applicationVersion();
    static QString applicationName();
    // applicationID in the top byte, the low 24 bits of applicationVersion below it.
    static uint32_t applicationCode();

    // Bits 16-23, 8-15 and 0-7 hold the first three dot-separated components of the text, each
    // the number formed by its leading digits, modulo 256; missing components count as 0.
    static uint32_t packedVersion(const QString &versionText);
    static uint32_t applicationIDForBundleIdentifier(const QString &bundleIdentifier);
};
