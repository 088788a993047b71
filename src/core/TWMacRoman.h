#pragma once

#include <QChar>
#include <QString>

// Screen bytes are Mac OS Roman; this is the one table that maps them to Unicode.
QChar twapp_mac_roman_char(unsigned char byte);

// Decodes bytes up to the length or the first 0, whichever comes first.
QString twapp_mac_roman_string(const char *bytes, qsizetype length);
