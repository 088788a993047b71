/*
 * Checks the serving side's two pure helpers from case tables. One decides which peer addresses
 * count as local: loopback, the private IPv4 ranges, link-local, IPv6 unique-local, and
 * IPv4-mapped forms of these. The other turns a browser's JSON text into one pair, token or key
 * request, or into a reason string when refused. Each table pins a boundary on both sides, so a
 * widened or narrowed range shows up as a single failing row.
 */
#include "serve/TWServeAddress.h"
#include "serve/TWServeProtocol.h"

#include <QHostAddress>
#include <gtest/gtest.h>

// Edges are paired on purpose: 172.15/172.32 around 172.16–172.31, fe80–febf inside and fec0
// outside, fc and fd both unique-local, while 100.64 shared space and the unspecified and
// broadcast addresses stay out.
TEST(ServeAddress, OnlyTheLocalNetworkIsServed)
{
    const struct {
        const char *address;
        bool local;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.255.0.9", true},
        {"10.0.0.1", true},
        {"10.255.255.255", true},
        {"172.16.0.1", true},
        {"172.31.255.254", true},
        {"172.15.255.255", false},
        {"172.32.0.1", false},
        {"192.168.1.20", true},
        {"192.169.1.20", false},
        {"169.254.10.1", true},
        {"100.64.0.1", false},
        {"8.8.8.8", false},
        {"11.0.0.1", false},
        {"0.0.0.0", false},
        {"255.255.255.255", false},
        {"::1", true},
        {"fe80::1", true},
        {"febf::1", true},
        {"fec0::1", false},
        {"fc00::1", true},
        {"fd12:3456::1", true},
        {"2001:4860::8888", false},
        {"::", false},
        {"::ffff:192.168.0.7", true},
        {"::ffff:8.8.8.8", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(twserve_is_local_address(QHostAddress(QString::fromLatin1(c.address))), c.local)
            << c.address;
    }
    // A default-constructed, null address is never local.
    EXPECT_FALSE(twserve_is_local_address(QHostAddress()));
}

TEST(ServeRequest, ParsesTheThreeRequestsAndRefusesEverythingElse)
{
    // A missing request means refusal; accepted forms need exactly one known field holding a
    // non-empty string, and a 65-character key is already too long. The prefix {"key":"A"} is 11
    // bytes, so 4085 spaces reach exactly 4096 bytes and are taken, while 4086 are not.
    const struct {
        QByteArray message;
        std::optional<TWServeRequest> request;
    } cases[] = {
        {R"({"pair":"123456"})", TWServeRequest {TWServeRequest::Pair, "123456"}},
        {R"({"token":"00ff"})", TWServeRequest {TWServeRequest::Token, "00ff"}},
        {R"({"key":"INIT REF"})", TWServeRequest {TWServeRequest::Key, "INIT REF"}},
        {R"( { "key" : "\u2190" } )", TWServeRequest {TWServeRequest::Key, QString(QChar(0x2190))}},
        {R"({"key":"A")", std::nullopt},
        {R"({"key":""})", std::nullopt},
        {R"({"key":5})", std::nullopt},
        {R"({"key":["A"]})", std::nullopt},
        {R"({"key":"A","pair":"1"})", std::nullopt},
        {R"({"press":"A"})", std::nullopt},
        {R"({})", std::nullopt},
        {R"(["key","A"])", std::nullopt},
        {R"("A")", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe{", std::nullopt},
        {"{\"key\":\"" + QByteArray(65, 'A') + "\"}", std::nullopt},
        // 4096 bytes are taken, one more is not.
        {"{\"key\":\"A\"}" + QByteArray(4096 - 11, ' '), TWServeRequest {TWServeRequest::Key, "A"}},
        {"{\"key\":\"A\"}" + QByteArray(4096 - 10, ' '), std::nullopt},
    };
    // Accepted cases must give the request alternative equal to the expected one; refused ones
    // must give the QString alternative with a non-empty reason. The message is cut to 40 bytes in
    // failure output because of the long padded cases.
    for (const auto &c : cases) {
        const auto parsed = twserve_parse_request(c.message);
        if (c.request) {
            ASSERT_TRUE(std::holds_alternative<TWServeRequest>(parsed))
                << c.message.left(40).data();
            EXPECT_EQ(std::get<TWServeRequest>(parsed), *c.request) << c.message.data();
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(parsed)) << c.message.left(40).data();
            EXPECT_FALSE(std::get<QString>(parsed).isEmpty());
        }
    }
}
