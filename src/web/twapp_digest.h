// Hexadecimal SHA-1 and MD5 digests and the time-stamped request signature.
//
// Plain C++ with no Qt, so that the parsers of outside signatures can be fuzzed alone. Each
// function writes into the caller's buffer when one is given, else into a buffer of its own
// (one per function and thread), and returns the text, or null on failure.
#pragma once

#include <cstddef>
#include <cstdint>

// Buffer sizes, terminator included.
inline constexpr std::size_t TWAPP_SHA1_HEX_SIZE = 41;
inline constexpr std::size_t TWAPP_MD5_HEX_SIZE = 33;
inline constexpr std::size_t TWAPP_SIGNATURE_SIZE = 512;
inline constexpr std::size_t TWAPP_SIGNATURE_USER_SIZE = 256;
// The longest user name whose signature fits TWAPP_SIGNATURE_SIZE.
inline constexpr std::size_t TWAPP_SIGNATURE_USER_MAX = 230;

// Shared by signer and verifier.
inline constexpr const char *TWAPP_SIGNATURE_SALT = "KTW937R58PX214";

// 40 upper-case hex digits.
const char *twapp_sha1_hex(const void *data, std::size_t length, char *out = nullptr);
const char *twapp_sha1_hex_str(const char *text, char *out = nullptr);
// 32 upper-case hex digits.
const char *twapp_md5_hex(const void *data, std::size_t length, char *out = nullptr);
const char *twapp_md5_hex_str(const char *text, char *out = nullptr);

// The signature of a message for a user: user length, complemented signing time, the user in
// hex and the SHA-1 of password, user, time, salt and message. Null when an input is missing or
// the user name is longer than TWAPP_SIGNATURE_USER_MAX bytes.
const char *twapp_sign(const void *message, std::size_t length, const char *user,
    const char *password, char *out = nullptr);
const char *twapp_sign_str(
    const char *message, const char *user, const char *password, char *out = nullptr);
// The same, signed at the given Unix time instead of now.
const char *twapp_sign_at(const void *message, std::size_t length, const char *user,
    const char *password, std::uint32_t time, char *out = nullptr);

// The user name carried in a signature; null when the signature is malformed.
const char *twapp_signature_user(const char *signature, char *out = nullptr);

// Whether the signature was made by this user with this password for this message. The whole
// digest is compared, in constant time; a signature of any other shape is refused.
bool twapp_verify(const void *message, std::size_t length, const char *user, const char *password,
    const char *signature);
bool twapp_verify_str(
    const char *message, const char *user, const char *password, const char *signature);
