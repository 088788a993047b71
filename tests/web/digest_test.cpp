/*
 * Tests the twapp digest and signature functions against known SHA-1 and MD5 outputs and against
 * the signature layout. A signature is hex with several fields. The first two digits give the user
 * name's byte count. The next eight give the bitwise complement of the time. Then come the user
 * name's bytes. The last forty digits are the SHA-1 of the password, the user, the time in eight
 * hex digits, the salt and the message. Verification refuses any change to a field, to the letter
 * case, to the length or to the inputs. twapp_signature_user reads the user field back without
 * checking the digest.
 */
#include "web/twapp_digest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The salt goes into the input string the tests rebuild to check the digest.
const char *const salt = TWAPP_SIGNATURE_SALT;

// A null result becomes "<null>", because building a std::string from a null pointer is undefined.
std::string signAt(const char *message, const char *user, const char *password, uint32_t time)
{
    const char *signature = twapp_sign_at(message, std::strlen(message), user, password, time);
    return signature ? signature : "<null>";
}

} // namespace

TEST(Digest, Sha1MatchesThePublishedVectors)
{
    EXPECT_STREQ(twapp_sha1_hex_str("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_STREQ(twapp_sha1_hex_str(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    EXPECT_STREQ(twapp_sha1_hex_str("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
        "84983E441C3BD26EBAAE4AA1F95129E5E54670F1");
    // A million bytes make the digest run through many blocks.
    const std::string million(1000000, 'a');
    EXPECT_STREQ(
        twapp_sha1_hex(million.data(), million.size()), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");
    // Bytes, not text: a zero byte is part of the input.
    char withZero[TWAPP_SHA1_HEX_SIZE];
    char cut[TWAPP_SHA1_HEX_SIZE];
    EXPECT_STRNE(twapp_sha1_hex("a\0b", 3, withZero), twapp_sha1_hex_str("a", cut));
}

TEST(Digest, Md5MatchesThePublishedVectors)
{
    const struct {
        const char *text;
        const char *digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
            "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(twapp_md5_hex_str(c.text), c.digest) << c.text;
}

TEST(Digest, WritesIntoTheCallersBuffer)
{
    char sha1[TWAPP_SHA1_HEX_SIZE];
    char md5[TWAPP_MD5_HEX_SIZE];
    // Each function returns the buffer it was given and writes 40 or 32 hex digits into it.
    EXPECT_EQ(twapp_sha1_hex_str("abc", sha1), sha1);
    EXPECT_EQ(twapp_md5_hex_str("abc", md5), md5);
    EXPECT_EQ(std::strlen(sha1), 40u);
    EXPECT_EQ(std::strlen(md5), 32u);
    // A null input gives a null result rather than a digest.
    EXPECT_EQ(twapp_sha1_hex_str(nullptr), nullptr);
    EXPECT_EQ(twapp_md5_hex(nullptr, 1), nullptr);
}

TEST(Signature, LaysOutLengthComplementedTimeUserAndDigest)
{
    // For user "ab" at time 0, the signature is "02", then "FFFFFFFF" (the complement of 0), then
    // "6162" (the bytes of "ab"), then 40 digest digits: 2 + 8 + 4 + 40 = 54 characters.
    const std::string signature = signAt("hello", "ab", "secret", 0);
    ASSERT_EQ(signature.size(), 54u);
    EXPECT_EQ(signature.substr(0, 2), "02");
    EXPECT_EQ(signature.substr(2, 8), "FFFFFFFF");
    EXPECT_EQ(signature.substr(10, 4), "6162");
    const std::string proven = std::string("secret") + "ab" + "00000000" + salt + "hello";
    EXPECT_EQ(signature.substr(14), twapp_sha1_hex_str(proven.c_str()));

    const std::string later = signAt("hello", "ab", "secret", 0x12345678);
    // The complement of 0x12345678 is 0xEDCBA987. Inside the digest, the time appears
    // uncomplemented.
    EXPECT_EQ(later.substr(2, 8), "EDCBA987");
    const std::string laterProven = std::string("secret") + "ab" + "12345678" + salt + "hello";
    EXPECT_EQ(later.substr(14), twapp_sha1_hex_str(laterProven.c_str()));
}

TEST(Signature, UserNameLengthsAtTheLimits)
{
    // An empty user gives 2 + 8 + 0 + 40 = 50 characters.
    EXPECT_EQ(signAt("m", "", "pw", 7).size(), 50u);
    const std::string longest(TWAPP_SIGNATURE_USER_MAX, 'u');
    const std::string signature = signAt("m", longest.c_str(), "pw", 7);
    EXPECT_EQ(signature.size(), 50u + 2 * TWAPP_SIGNATURE_USER_MAX);
    // The length field holds the user's byte count, so "E6" is the largest count it is given.
    EXPECT_EQ(signature.substr(0, 2), "E6");
    EXPECT_TRUE(twapp_verify_str("m", longest.c_str(), "pw", signature.c_str()));

    const std::string tooLong(TWAPP_SIGNATURE_USER_MAX + 1, 'u');
    // A user one byte longer than the limit gives no signature, as do null inputs.
    EXPECT_EQ(signAt("m", tooLong.c_str(), "pw", 7), "<null>");
    EXPECT_EQ(twapp_sign_str(nullptr, "u", "pw"), nullptr);
    EXPECT_EQ(twapp_sign_str("m", nullptr, "pw"), nullptr);
    EXPECT_EQ(twapp_sign_str("m", "u", nullptr), nullptr);
}

TEST(Signature, VerifiesOnlyTheSameMessageUserAndPassword)
{
    char signature[TWAPP_SIGNATURE_SIZE];
    ASSERT_EQ(twapp_sign_str("GET /api", "pilot", "pw", signature), signature);
    EXPECT_TRUE(twapp_verify_str("GET /api", "pilot", "pw", signature));
    EXPECT_FALSE(twapp_verify_str("GET /apj", "pilot", "pw", signature));
    EXPECT_FALSE(twapp_verify_str("GET /api", "pilot", "pX", signature));
    EXPECT_FALSE(twapp_verify_str("GET /api", "pilos", "pw", signature));
    // "pilot2" and "pilo" change the user's length, while "pilos" keeps the length and changes a
    // byte. All three fail.
    EXPECT_FALSE(twapp_verify_str("GET /api", "pilot2", "pw", signature));
    EXPECT_FALSE(twapp_verify_str("GET /api", "pilo", "pw", signature));
    EXPECT_FALSE(twapp_verify_str(nullptr, "pilot", "pw", signature));
    EXPECT_FALSE(twapp_verify_str("GET /api", nullptr, "pw", signature));
    EXPECT_FALSE(twapp_verify_str("GET /api", "pilot", nullptr, signature));
    EXPECT_FALSE(twapp_verify_str("GET /api", "pilot", "pw", nullptr));
    // Message bytes past a zero byte count.
    const char bytes[] = {'a', '\0', 'b'};
    ASSERT_NE(twapp_sign(bytes, 3, "u", "pw", signature), nullptr);
    EXPECT_TRUE(twapp_verify(bytes, 3, "u", "pw", signature));
    // Signing the three bytes does not verify the one-byte message "a".
    EXPECT_FALSE(twapp_verify_str("a", "u", "pw", signature));
}

TEST(Signature, RefusesEveryChangedCharacter)
{
    const std::string signature = signAt("message", "ab", "pw", 1700000000);
    ASSERT_TRUE(twapp_verify_str("message", "ab", "pw", signature.c_str()));
    // The time, the user and all forty digest digits are covered.
    for (std::size_t i = 0; i < signature.size(); ++i) {
        // Each character in turn is set to '0', or to '1' where it already was '0'. This also
        // covers the two length digits, whose change leaves the count out of step with the user
        // field.
        std::string changed = signature;
        changed[i] = changed[i] == '0' ? '1' : '0';
        EXPECT_FALSE(twapp_verify_str("message", "ab", "pw", changed.c_str())) << "position " << i;
    }
}

TEST(Signature, RefusesMalformedShapes)
{
    const std::string good = signAt("m", "pilot", "pw", 99);
    // "05" is the length of "pilot". "FFFFFF9C" is the complement of 99, which is 0x63.
    // "70696C6F74" is the bytes of "pilot".
    ASSERT_EQ(good.substr(0, 20), "05FFFFFF9C70696C6F74");
    // The same values with their letters in lower case, field by field.
    const auto lowered = [&](std::size_t from, std::size_t to) {
        std::string text = good;
        for (std::size_t i = from; i < to; ++i)
            text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        return text;
    };
    // The cases are: empty text; text cut after 30 characters, inside the digest; text one digit
    // short or one digit long; a doubled signature; length digits of 06 or 04 that disagree with
    // the 5-byte user; a non-hex digit in the length, time or user field; and each field in lower
    // case.
    const std::string cases[] = {
        "",
        good.substr(0, 30),
        good.substr(0, good.size() - 1),
        good + "0",
        good + good,
        "06" + good.substr(2),
        "04" + good.substr(2),
        "G5" + good.substr(2),
        good.substr(0, 5) + "Z" + good.substr(6),
        good.substr(0, 10) + "6Z" + good.substr(12),
        lowered(2, 10),
        lowered(10, 20),
        lowered(20, good.size()),
    };
    for (const std::string &signature : cases)
        EXPECT_FALSE(twapp_verify_str("m", "pilot", "pw", signature.c_str())) << signature;
    // The unchanged signature still verifies, so each refusal above comes from its own edit.
    EXPECT_TRUE(twapp_verify_str("m", "pilot", "pw", good.c_str()));
}

TEST(Signature, ExtractsTheUserOrRefusesTheText)
{
    EXPECT_STREQ(twapp_signature_user(signAt("m", "pilot", "pw", 5).c_str()), "pilot");
    // A length of 00 gives an empty user name.
    EXPECT_STREQ(twapp_signature_user("00FFFFFFFF"), "");
    EXPECT_STREQ(twapp_signature_user("02FFFFFFFF6162X"), "ab");
    char own[TWAPP_SIGNATURE_USER_SIZE];
    // With a buffer, the name is written there and the buffer itself is returned.
    EXPECT_EQ(twapp_signature_user("01FFFFFFFF41X", own), own);
    EXPECT_STREQ(own, "A");

    const char *refused[] = {
        nullptr, "",
        "02FFFFFFF", // shorter than the length and time fields
        "0GFFFFFFFF6162X", // length not hex
        "02FFFFFFFF6162", // nothing after the user field
        "02FFFFFFFF616", // user field cut inside a byte
        "02FFFFFFFF61", // user field one byte short
        "02FFFFFFFF61G2X", // user byte not hex
        "FFFFFFFFFF61", // claims 255 bytes
    };
    for (const char *signature : refused)
        EXPECT_EQ(twapp_signature_user(signature), nullptr) << (signature ? signature : "null");
}
