// The request as built before it goes out: identity headers, fields, bodies and encodings.
#include "appinfo/TWAPP.h"
#include "appinfo/twapp_device.h"
#include "web/TWAPPHTTPRequest.h"
#include "web/twapp_digest.h"

#include <gtest/gtest.h>

namespace {

// Converts a UTF-8 C string to QString, so the test tables can hold plain literals, including
// multibyte ones such as the encoded é.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// A request built from a URL alone must carry exactly the six identity headers and no TWSignature.
// Its method must be form POST, its timeout 15 seconds, and its download buffer empty but not
// null.
TEST(Request, StartsWithTheIdentityHeaders)
{
    const auto request = TWAPPHTTPRequest::requestWithURL(s("http://127.0.0.1/"));
    EXPECT_EQ(request->httpHeaderForKey(s("TWDeviceID")), twapp_device_id());
    EXPECT_EQ(request->httpHeaderForKey(s("TWDeviceType")), twapp_device_model());
    EXPECT_EQ(request->httpHeaderForKey(s("TWAppID")), s("3"));
    EXPECT_EQ(
        request->httpHeaderForKey(s("TWAppVersion")), QString::number(TWAPP::applicationVersion()));
    EXPECT_EQ(request->httpHeaderForKey(s("TWSystemName")),
        twapp_system_name() + ' ' + twapp_system_version());
    EXPECT_EQ(request->httpHeaderForKey(s("TWAppName")),
        s("Remote CDU ") + TWAPP::applicationVersionString());
    EXPECT_TRUE(request->httpHeaderForKey(s("TWSignature")).isNull());
    // Six pins that no other header exists yet; for example, Content-Type and Content-Length only
    // appear once generateBody runs.
    EXPECT_EQ(request->numberOfHTTPHeaders(), 6);
    EXPECT_EQ(request->requestMethod(), TWAPPHTTPRequest::MethodPostForm);
    EXPECT_EQ(request->timeout(), 15.0);
    EXPECT_EQ(request->downloadedDataLength(), 0);
    EXPECT_FALSE(request->downloadedData().isNull());
}

// The signature header is added only when both user and password are given, and it must verify
// against the same key, user and password.
TEST(Request, SignedConstructorSignsTheKeyOnlyWithUserAndPassword)
{
    const auto signedRequest = TWAPPHTTPRequest::requestWithURL(
        s("https://127.0.0.1/api"), 60.0, s("QRM5521KT7WPA"), s("pilot"), s("pw"), 77);
    const QByteArray signature = signedRequest->httpHeaderForKey(s("TWSignature")).toLatin1();
    EXPECT_TRUE(twapp_verify_str("QRM5521KT7WPA", "pilot", "pw", signature.constData()));
    // The timeout and application ID arguments leave the defaults.
    EXPECT_EQ(signedRequest->timeout(), 15.0);
    EXPECT_EQ(signedRequest->httpHeaderForKey(s("TWAppID")), s("3"));

    // Null user and password with the same key add no TWSignature header.
    const auto unsignedRequest = TWAPPHTTPRequest::requestWithURL(
        s("https://127.0.0.1/api"), 60.0, s("QRM5521KT7WPA"), QString(), QString(), 0);
    EXPECT_TRUE(unsignedRequest->httpHeaderForKey(s("TWSignature")).isNull());

    // An empty or null user or password gives an empty signature, while a full set gives one of 52
    // characters.
    EXPECT_TRUE(TWAPPHTTPRequest::authSignatureForMessage(s("k"), s(""), s("pw")).isEmpty());
    EXPECT_TRUE(TWAPPHTTPRequest::authSignatureForMessage(s("k"), s("u"), s("")).isEmpty());
    EXPECT_TRUE(TWAPPHTTPRequest::authSignatureForMessage(s("k"), s("u"), QString()).isEmpty());
    EXPECT_EQ(TWAPPHTTPRequest::authSignatureForMessage(s("k"), s("u"), s("pw")).size(), 52);
}

// Every byte outside A–Z, a–z and 0–9 becomes %XX in uppercase hex, so even - _ . ~ are escaped.
// For example, é goes out as its two UTF-8 bytes %C3%A9.
TEST(Request, UrlEncodingKeepsOnlyAsciiLettersAndDigits)
{
    const struct {
        const char *text;
        const char *encoded;
    } cases[] = {
        {"a-b_c.d~", "a%2Db%5Fc%2Ed%7E"},
        {"\xC3\xA9", "%C3%A9"},
        {"EGLL ", "EGLL%20"},
        {"Az09", "Az09"},
        {"a&b=c/d?", "a%26b%3Dc%2Fd%3F"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TWAPPHTTPRequest::urlEncodedStringFrom(s(c.text)), s(c.encoded)) << c.text;
}

// One input byte gives two characters plus "==", two bytes give three plus "=", and three give
// four. So "foobar" (six bytes) needs no padding.
TEST(Request, Base64PadsToWholeQuads)
{
    const struct {
        const char *data;
        const char *encoded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto &c : cases)
        EXPECT_EQ(TWAPPHTTPRequest::base64forData(c.data), s(c.encoded)) << c.data;
}

// Setting a header again replaces its value, and an empty name is ignored. A null value removes
// the header, identity ones included, so the count falls one below the starting set.
TEST(Request, HeadersAreReplacedAndRemoved)
{
    const auto request = TWAPPHTTPRequest::request();
    const qsizetype identity = request->numberOfHTTPHeaders();
    request->setHTTPHeaderNamed(s("X-Test"), s("one"));
    request->setHTTPHeaderNamed(s("X-Test"), s("two"));
    EXPECT_EQ(request->httpHeaderForKey(s("X-Test")), s("two"));
    EXPECT_EQ(request->numberOfHTTPHeaders(), identity + 1);
    request->setHTTPHeaderNamed(s(""), s("ignored"));
    EXPECT_EQ(request->numberOfHTTPHeaders(), identity + 1);
    request->setHTTPHeaderNamed(s("X-Test"), QString());
    EXPECT_TRUE(request->httpHeaderForKey(s("X-Test")).isNull());
    request->setHTTPHeaderNamed(s("TWDeviceID"), QString());
    EXPECT_EQ(request->numberOfHTTPHeaders(), identity - 1);
}

// In the default form mode a second add replaces the value and a null value removes the field. An
// empty name, an int or bytes is refused; bytes are kept only after the method becomes multipart.
TEST(Request, FieldsReplaceGatherAndRefuseWrongKinds)
{
    const auto request = TWAPPHTTPRequest::request();
    request->addPostFieldNamed(s("k"), s("1"));
    request->addPostFieldNamed(s("k"), s("2"));
    EXPECT_EQ(request->postParameterNamed(s("k")), QVariant(s("2")));
    request->addPostFieldNamed(s("k"), QVariant());
    EXPECT_EQ(request->numberOfPostParameters(), 0);

    request->addPostFieldNamed(s(""), s("x"));
    request->addPostFieldNamed(s("n"), 5);
    request->addPostFieldNamed(s("b"), QByteArray("bytes"));
    EXPECT_EQ(request->numberOfPostParameters(), 0);
    request->setRequestMethod(TWAPPHTTPRequest::MethodPostMultipart);
    request->addPostFieldNamed(s("b"), QByteArray("bytes"));
    EXPECT_EQ(request->postParameterNamed(s("b")), QVariant(QByteArray("bytes")));

    // With overload on, repeats of one name gather into a list in order of adding. A null value in
    // between is skipped rather than clearing the list, and byte values gather into a
    // QVariantList.
    request->setPostParameterOverload(true);
    request->addPostFieldNamed(s("k"), s("1"));
    EXPECT_EQ(request->postParameterNamed(s("k")), QVariant(s("1")));
    request->addPostFieldNamed(s("k"), s("2"));
    request->addPostFieldNamed(s("k"), QVariant());
    request->addPostFieldNamed(s("k"), s("3"));
    EXPECT_EQ(request->postParameterNamed(s("k")).toStringList(), QStringList({"1", "2", "3"}));
    request->addPostFieldNamed(s("b"), QByteArray("more"));
    EXPECT_EQ(request->postParameterNamed(s("b")),
        QVariant(QVariantList {QByteArray("bytes"), QByteArray("more")}));
    // An empty name never names a field, so its lookup gives an invalid QVariant.
    EXPECT_FALSE(request->postParameterNamed(s("")).isValid());
}

// For a form POST, generateBody always sets Content-Type and Content-Length; with no fields the
// length is "0" and no body is stored.
TEST(Request, FormBodiesAndTheirHeaders)
{
    const auto empty = TWAPPHTTPRequest::request();
    empty->generateBody();
    EXPECT_EQ(empty->httpHeaderForKey(s("Content-Type")),
        s("application/x-www-form-urlencoded; charset=utf-8"));
    EXPECT_EQ(empty->httpHeaderForKey(s("Content-Length")), s("0"));
    EXPECT_FALSE(empty->requestBody().has_value());

    const auto form = TWAPPHTTPRequest::request();
    form->addPostFieldNamed(s("a"), s("x y"));
    form->addPostFieldNamed(s("b"), s("1"));
    form->generateBody();
    // "a=x%20y&b=1" is 11 bytes, which is the Content-Length value.
    EXPECT_EQ(form->requestBody().value_or("<none>"), QByteArray("a=x%20y&b=1"));
    EXPECT_EQ(form->httpHeaderForKey(s("Content-Length")), s("11"));

    // For GET the fields give no body, and neither content header is set.
    const auto get = TWAPPHTTPRequest::request();
    get->setRequestMethod(TWAPPHTTPRequest::MethodGet);
    get->addPostFieldNamed(s("a"), s("1"));
    get->generateBody();
    EXPECT_FALSE(get->requestBody().has_value());
    EXPECT_TRUE(get->httpHeaderForKey(s("Content-Length")).isNull());
    EXPECT_TRUE(get->httpHeaderForKey(s("Content-Type")).isNull());
}
