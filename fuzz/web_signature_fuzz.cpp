// Feeds arbitrary text as a received signature to the user extractor and the verifier, and
// arbitrary users, passwords and messages through a sign and verify round trip.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "web/twapp_digest.h"

namespace {

const char *const message = "QRM5521KT7WPA";
const char *const password = "pw";

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::uint32_t signedTime(const char *signature)
{
    return ~static_cast<std::uint32_t>(
        std::strtoul(std::string(signature + 2, 8).c_str(), nullptr, 16));
}

void checkReceived(const std::string &signature)
{
    char user[TWAPP_SIGNATURE_USER_SIZE];
    const char *extracted = twapp_signature_user(signature.c_str(), user);
    if (!extracted)
        return;
    require(extracted == user && std::strlen(user) < TWAPP_SIGNATURE_USER_SIZE);
    if (!twapp_verify_str(message, user, password, signature.c_str()))
        return;
    // Only the one signature the signer would make for that time is accepted.
    char expected[TWAPP_SIGNATURE_SIZE];
    require(twapp_sign_at(message, std::strlen(message), user, password,
                signedTime(signature.c_str()), expected)
        != nullptr);
    require(signature == expected);
}

void checkRoundTrip(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return;
    // The first two bytes cut the rest into user, password and message.
    std::string rest(reinterpret_cast<const char *>(data + 2), size - 2);
    const std::string user = rest.substr(0, std::min<std::size_t>(data[0], rest.size())).c_str();
    rest.erase(0, std::min<std::size_t>(data[0], rest.size()));
    const std::string secret = rest.substr(0, std::min<std::size_t>(data[1], rest.size())).c_str();
    rest.erase(0, std::min<std::size_t>(data[1], rest.size()));

    char signature[TWAPP_SIGNATURE_SIZE];
    if (!twapp_sign(rest.data(), rest.size(), user.c_str(), secret.c_str(), signature)) {
        require(user.size() > TWAPP_SIGNATURE_USER_MAX);
        return;
    }
    require(std::strlen(signature) == 50 + 2 * user.size());
    require(twapp_verify(rest.data(), rest.size(), user.c_str(), secret.c_str(), signature));
    signature[std::strlen(signature) - 1] ^= 1;
    require(!twapp_verify(rest.data(), rest.size(), user.c_str(), secret.c_str(), signature));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkReceived(std::string(reinterpret_cast<const char *>(data), size).c_str());
    checkRoundTrip(data, size);
    return 0;
}
