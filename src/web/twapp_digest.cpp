/*
 * Computes upper-case hex SHA-1 and MD5 digests through OpenSSL's EVP interface, and builds and
 * checks signatures on top of them. A signature is two hex digits of user length, eight hex digits
 * of the bitwise complement of the signing time, the user's bytes in hex, then the SHA-1 of
 * password, user, plain time, salt and message. For example, user "ab" at time 1 gives "02",
 * "FFFFFFFE", "6162" and 40 digest digits, 54 characters in all. Verification reads the user and
 * time back out of the signature, signs again at that time and compares the whole text. Each
 * public function writes into the caller's buffer or, without one, into its own thread_local
 * buffer, which the next call on that thread overwrites.
 */
#include "web/twapp_digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// Indexed by a nibble, 0 to 15.
constexpr char hexDigits[] = "0123456789ABCDEF";
// Raw digest lengths in bytes; the hex text is twice as long plus a terminator, 41 and 33.
constexpr std::size_t sha1Size = 20;
constexpr std::size_t md5Size = 16;
// Length field, time field, then the user; the digest follows the user.
constexpr std::size_t userFieldStart = 10;
// No signature shorter than this is parsed at all.
constexpr std::size_t signatureMinLength = 31;

// Points at bytes it does not own; they must outlive the digest call.
struct DigestPart {
    const void *data;
    std::size_t length;
};

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The digest of the parts one after the other; false when the library fails (no memory).
bool digest(const EVP_MD *type, const DigestPart *parts, std::size_t count, unsigned char *out)
{
    // The unique_ptr frees the context on every return, including the early failures.
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), type, nullptr) != 1)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (EVP_DigestUpdate(context.get(), parts[i].data, parts[i].length) != 1)
            return false;
    }
    // out must hold the full digest of type, which can be larger than the part later printed.
    return EVP_DigestFinal_ex(context.get(), out, nullptr) == 1;
}

// out needs 2 * count + 1 bytes; the high nibble comes first, so 0x3A becomes "3A".
void writeHex(const unsigned char *bytes, std::size_t count, char *out)
{
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = hexDigits[bytes[i] >> 4];
        out[2 * i + 1] = hexDigits[bytes[i] & 0xF];
    }
    out[2 * count] = '\0';
}

const char *digestHex(
    const EVP_MD *type, std::size_t size, const void *data, std::size_t length, char *out)
{
    // EVP_MAX_MD_SIZE fits any digest type, but only the first size bytes are printed.
    unsigned char bytes[EVP_MAX_MD_SIZE];
    const DigestPart part {data, length};
    if (!digest(type, &part, 1, bytes))
        return nullptr;
    writeHex(bytes, size, out);
    return out;
}

// Accepts both cases, so parsing takes lower-case digits even though the signer only writes upper
// case.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte written by the two hex digits at text; -1 unless both are hex digits.
int hexByte(const char *text)
{
    const int high = hexValue(text[0]);
    if (high < 0)
        return -1;
    const int low = hexValue(text[1]);
    // For example "1F" gives 1 * 16 + 15 = 31.
    return low < 0 ? -1 : high * 16 + low;
}

// The SHA-1 hex of password, user, time, salt and message, the bytes a signature proves.
bool signedDigestHex(const void *message, std::size_t length, const char *user,
    const char *password, std::uint32_t time, char *out)
{
    char timeHex[9];
    // The plain time is hashed as eight digits, so 255 becomes "000000FF"; a buffer of 9 holds
    // them and the terminator.
    std::snprintf(timeHex, sizeof timeHex, "%08X", static_cast<unsigned>(time));
    const DigestPart parts[] = {
        {password, std::strlen(password)},
        {user, std::strlen(user)},
        {timeHex, 8},
        {TWAPP_SIGNATURE_SALT, std::strlen(TWAPP_SIGNATURE_SALT)},
        {message, length},
    };
    unsigned char bytes[sha1Size];
    // The parts are hashed in this order, and any other order gives a different digest.
    if (!digest(EVP_sha1(), parts, std::size(parts), bytes))
        return false;
    writeHex(bytes, sha1Size, out);
    return true;
}

} // namespace

const char *twapp_sha1_hex(const void *data, std::size_t length, char *out)
{
    thread_local char own[TWAPP_SHA1_HEX_SIZE];
    // Null data is refused only when bytes are promised; null with length 0 is hashed as empty
    // input.
    if (!data && length > 0)
        return nullptr;
    return digestHex(EVP_sha1(), sha1Size, data, length, out ? out : own);
}

const char *twapp_sha1_hex_str(const char *text, char *out)
{
    return text ? twapp_sha1_hex(text, std::strlen(text), out) : nullptr;
}

const char *twapp_md5_hex(const void *data, std::size_t length, char *out)
{
    thread_local char own[TWAPP_MD5_HEX_SIZE];
    if (!data && length > 0)
        return nullptr;
    return digestHex(EVP_md5(), md5Size, data, length, out ? out : own);
}

const char *twapp_md5_hex_str(const char *text, char *out)
{
    return text ? twapp_md5_hex(text, std::strlen(text), out) : nullptr;
}

const char *twapp_sign_at(const void *message, std::size_t length, const char *user,
    const char *password, std::uint32_t time, char *out)
{
    thread_local char own[TWAPP_SIGNATURE_SIZE];
    if (!message || !user || !password)
        return nullptr;
    const std::size_t userLength = std::strlen(user);
    // With 230 bytes the text is 10 + 460 + 40 = 510 characters plus a terminator, within 512.
    if (userLength > TWAPP_SIGNATURE_USER_MAX)
        return nullptr;
    char digestHex[TWAPP_SHA1_HEX_SIZE];
    if (!signedDigestHex(message, length, user, password, time, digestHex))
        return nullptr;

    char *signature = out ? out : own;
    // A size of 11 lets snprintf write the ten header characters and its terminator; a length of
    // at most 230 always fits two hex digits.
    std::snprintf(signature, userFieldStart + 1, "%02X%08X", static_cast<unsigned>(userLength),
        static_cast<unsigned>(~time));
    // writeHex leaves a terminator after the user digits, and the memcpy below overwrites it with
    // the digest and its own terminator.
    writeHex(reinterpret_cast<const unsigned char *>(user), userLength, signature + userFieldStart);
    std::memcpy(signature + userFieldStart + 2 * userLength, digestHex, TWAPP_SHA1_HEX_SIZE);
    return signature;
}

const char *twapp_sign(
    const void *message, std::size_t length, const char *user, const char *password, char *out)
{
    // The current time is cut to 32 bits.
    return twapp_sign_at(
        message, length, user, password, static_cast<std::uint32_t>(std::time(nullptr)), out);
}

const char *twapp_sign_str(const char *message, const char *user, const char *password, char *out)
{
    return message ? twapp_sign(message, std::strlen(message), user, password, out) : nullptr;
}

const char *twapp_signature_user(const char *signature, char *out)
{
    thread_local char own[TWAPP_SIGNATURE_USER_SIZE];
    // The length and time fields must be present before either is read.
    if (!signature || strnlen(signature, userFieldStart) < userFieldStart)
        return nullptr;
    // The declared length is 0 to 255, so the user and its terminator fit a buffer of 256.
    const int userLength = hexByte(signature);
    if (userLength < 0)
        return nullptr;
    char *user = out ? out : own;
    // Each character is read only once the one before it is known not to end the text.
    for (int i = 0; i < userLength; ++i) {
        const char *digits = signature + userFieldStart + 2 * i;
        // Checking digits[2] also requires at least one character after the user field, so a
        // signature that ends there is refused. The time digits are not checked here; twapp_verify
        // checks them.
        if (digits[0] == '\0' || digits[1] == '\0' || digits[2] == '\0')
            return nullptr;
        const int byte = hexByte(digits);
        if (byte < 0)
            return nullptr;
        user[i] = static_cast<char>(byte);
    }
    // A declared length of 0 gives an empty name.
    user[userLength] = '\0';
    return user;
}

bool twapp_verify(const void *message, std::size_t length, const char *user, const char *password,
    const char *signature)
{
    if (!message || !user || !password || !signature)
        return false;
    // Bounded so that an unterminated or overlong text is read no further than 512 bytes.
    const std::size_t signatureLength = strnlen(signature, TWAPP_SIGNATURE_SIZE);
    if (signatureLength < signatureMinLength || signatureLength >= TWAPP_SIGNATURE_SIZE)
        return false;

    char signedUser[TWAPP_SIGNATURE_USER_SIZE];
    if (!twapp_signature_user(signature, signedUser))
        return false;
    // The user field must hold the given name whole.
    const std::size_t userLength = std::strlen(user);
    // The declared length is compared too, because the memcmp alone would let a signed "abc" pass
    // for the user "ab".
    const std::size_t declaredLength = static_cast<std::size_t>(hexByte(signature));
    if (declaredLength != userLength || std::memcmp(signedUser, user, userLength) != 0)
        return false;

    std::uint32_t complement = 0;
    // Rebuilds the complemented time from characters 2 to 9; "FFFFFFFE" gives 0xFFFFFFFE, which is
    // time 1.
    for (std::size_t i = 2; i < userFieldStart; ++i) {
        const int digit = hexValue(signature[i]);
        if (digit < 0)
            return false;
        complement = (complement << 4) | static_cast<std::uint32_t>(digit);
    }
    // The one text the signer makes for that time: every field and all forty digest digits
    // must match it, so no other spelling of the same values passes either.
    char expected[TWAPP_SIGNATURE_SIZE];
    if (!twapp_sign_at(message, length, user, password, ~complement, expected))
        return false;
    // Lengths are equal before CRYPTO_memcmp runs, so it stays inside both buffers. Lower-case
    // digits fail here because the signer writes upper case.
    return std::strlen(expected) == signatureLength
        && CRYPTO_memcmp(signature, expected, signatureLength) == 0;
}

bool twapp_verify_str(
    const char *message, const char *user, const char *password, const char *signature)
{
    // A null message is refused before strlen.
    return message && twapp_verify(message, std::strlen(message), user, password, signature);
}
