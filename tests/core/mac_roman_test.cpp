/*
 * Tests the Mac Roman helpers. twapp_mac_roman_char maps single bytes below and above 0x80, and
 * twapp_mac_roman_string decodes up to the length given.
 */
#include "core/TWMacRoman.h"

#include <gtest/gtest.h>

TEST(MacRoman, MapsBytesToUnicode)
{
    const struct {
        unsigned char byte;
        char16_t unicode;
    } cases[] = {
        {0x41, u'A'},
        {0x7E, u'~'},
        {0xA1, u'\u00B0'},
        {0xB0, u'\u221E'},
        {0x80, u'\u00C4'},
        {0xDB, u'\u20AC'},
        {0xF0, u'\uF8FF'},
        {0xFF, u'\u02C7'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(twapp_mac_roman_char(c.byte), QChar(c.unicode)) << int(c.byte);
}

TEST(MacRoman, StringStopsAtLengthOrZero)
{
    EXPECT_EQ(twapp_mac_roman_string("12\xA1\x43", 4), QString::fromUtf8("12°C"));
    // The embedded zero ends the result at two characters although the length is 5.
    EXPECT_EQ(twapp_mac_roman_string("AB\0CD", 5), QStringLiteral("AB"));
    EXPECT_EQ(twapp_mac_roman_string("ABCD", 2), QStringLiteral("AB"));
}
