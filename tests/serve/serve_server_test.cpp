// A real browser CDU server on loopback, real WebSocket clients, and the panels themselves.
#include "loopback_http_server.h"
#include "panel/TWRCDU.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUPanelClasses.h"
#include "panel/TWRCDUSMSGView.h"
#include "panel/TWRCDUScreen.h"
#include "panel/TWRCDUVariants.h"
#include "serve/TWServePanel.h"
#include "serve/TWServeServer.h"
#include "wait_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The controller's side of a panel: records the MIDs its keys send and its resets.
class KeyRecorder : public QObject {
    Q_OBJECT

public:
    // The panel calls this by name as its delegate; the MID is stored as an unsigned value so
    // tests compare exact codes.
    Q_INVOKABLE void fmcButtonPressed(const QVariant &mid) { mids.append(mid.toUInt()); }
    // The argument is ignored; only the count matters, so a reset can be told apart from a MID.
    Q_INVOKABLE void resetFMC(QObject *) { ++resets; }

    QList<uint32_t> mids;
    int resets = 0;
};

// A browser: a real WebSocket client that keeps what it receives.
class Browser {
public:
    // Signals are connected before open so neither the first message nor an early close can be
    // missed.
    explicit Browser(quint16 port, const QString &path = QStringLiteral("/ws"))
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            // Text that is not a JSON object is kept as an empty object, so take never matches it.
            messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        // open returns at once; the handshake and every message arrive later, which is why callers
        // always go through take or waitUntilClosed.
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(path)));
    }

    void send(const QByteArray &text) { socket.sendTextMessage(QString::fromUtf8(text)); }

    // The first message of that type not taken yet, waiting for it; empty when none comes.
    QJsonObject take(const QString &type)
    {
        QJsonObject found;
        // The result of the wait is ignored: the caller judges by whether the returned object is
        // empty.
        waitUntil([&] {
            for (qsizetype index = 0; index < messages.size(); ++index) {
                if (messages[index].value("type").toString() == type) {
                    // Removing the match means a second take of the same type waits for a newer
                    // message rather than returning this one again.
                    found = messages.takeAt(index);
                    return true;
                }
            }
            // Stops waiting as soon as the socket closes, so a refused or dropped connection
            // returns an empty object without running to the timeout.
            return closed;
        });
        return found;
    }

    // False when the wait gave up with the socket still open.
    bool waitUntilClosed()
    {
        return waitUntil([this] { return closed; });
    }

    // Left public so tests can send binary frames, inspect the queued messages and read the closed
    // flag directly.
    QWebSocket socket;
    QList<QJsonObject> messages;
    bool closed = false;
};

// Runs a real server on loopback with a clock the tests drive; the server reaches the panel
// through a lambda, so panels swapped by usePanel are seen without rebuilding the server.
class BrowserServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Key presses and resets from the panel land in the recorder.
        panel->setDelegate(&recorder);
        panel->setSideButtonTargets();
        // Port 0 leaves the choice to the system; server.port() then reports the port actually
        // bound.
        server.setEndpoint(QHostAddress::LocalHost, 0);
        // The server's notion of time is only the now field, so rate-limit windows move only when
        // a test advances it.
        server.setClock([this] { return now; });
        server.setServing(true);
        // An ASSERT in SetUp stops the test when binding fails and prints the server's stated
        // problem.
        ASSERT_TRUE(server.isServing()) << server.problem().toStdString();
    }

    // reset destroys the previous panel; the new one has to be given the delegate and side-button
    // targets again, or its keys would report nowhere.
    void usePanel(TWRCDU *made)
    {
        panel.reset(made);
        panel->setDelegate(&recorder);
        panel->setSideButtonTargets();
    }

    // A browser that has paired and received its first state.
    std::unique_ptr<Browser> pairedBrowser(QJsonObject *state = nullptr)
    {
        // The handshake: the server offers "pair" on connect, the code earns "paired" with a
        // token, then a full "state" follows. Each call overwrites the fixture's token with the
        // newest one.
        auto browser = std::make_unique<Browser>(server.port());
        EXPECT_FALSE(browser->take("pair").isEmpty());
        browser->send(QJsonDocument(QJsonObject {{"pair", server.code()}}).toJson());
        token = browser->take("paired").value("token").toString();
        const QJsonObject first = browser->take("state");
        EXPECT_FALSE(first.isEmpty());
        if (state)
            *state = first;
        return browser;
    }

    // Milliseconds, the unit of TWServePairing::tryWindowMs that the rate-limit test adds to it.
    qint64 now = 1'000'000;
    KeyRecorder recorder;
    // Declared before the server, so it is built first and destroyed last, and the server never
    // outlives the panel it reads.
    std::unique_ptr<TWRCDU> panel {TWRCDU::create<TWRCDUX737>(QRectF(0, 0, 576, 768))};
    TWServeServer server {[this] { return panel.get(); }};
    QString token;
};

// Cells are flattened row by row, each as [text, size, colour]; row 2, column 3 with 25 columns is
// index 2 * 25 + 3 = 53.
QJsonArray cell(const QJsonObject &state, int row, int col)
{
    return state.value("cells").toArray().at(row * state.value("cols").toInt() + col).toArray();
}

} // namespace

TEST_F(BrowserServer, APairedBrowserGetsTheWholeCDU)
{
    panel->screen()->setLeftLine(0, "IDENT");
    panel->screen()->setFontColour(0x00FF00FF, 0, 1);
    panel->screen()->setFontSize(20, 0, 1);
    // The byte 0xB0 goes out as U+00B0, so the page receives a real character rather than a raw
    // byte.
    panel->screen()->setCharacter(char(0xB0), 2, 3);
    panel->msgRightUp()->setMessage("MSG");
    panel->msgRightUp()->show();
    panel->setExecLight(true);

    QJsonObject state;
    const auto browser = pairedBrowser(&state);
    EXPECT_EQ(token.size(), 32);
    EXPECT_EQ(state.value("panel").toString(), "TWRCDUX737");
    EXPECT_EQ(state.value("rows").toInt(), 14);
    EXPECT_EQ(state.value("cols").toInt(), 25);
    EXPECT_EQ(state.value("cells").toArray().size(), 14 * 25);
    // Untouched cells carry the default size 26 and colour ffffffff; the colour is the 32-bit
    // value in lowercase hex.
    EXPECT_EQ(cell(state, 0, 0), (QJsonArray {"I", 26, "ffffffff"}));
    EXPECT_EQ(cell(state, 0, 1), (QJsonArray {"D", 20, "00ff00ff"}));
    EXPECT_EQ(cell(state, 2, 3), (QJsonArray {QString(QChar(0x00B0)), 26, "ffffffff"}))
        << "the ISO degree sign drawn as the desktop draws it";
    EXPECT_TRUE(state.value("exec").toBool());
    // Annunciators keep a fixed order (DSPY, FAIL, MSG, OFST, as the next test lists them), and
    // msgRightUp fills the third slot.
    EXPECT_EQ(state.value("annunciators").toArray().at(2), (QJsonArray {"MSG", true}));
    EXPECT_EQ(state.value("annunciators").toArray().at(0), (QJsonArray {"DSPY", false}));
    EXPECT_EQ(state.value("lights").toArray().size(), 4);

    // The keys come with the desktop's labels and places.
    const QJsonArray keys = state.value("keys").toArray();
    // A name no key has yields an empty object, so a missing key fails the comparison instead of
    // crashing.
    const auto keyNamed = [&](const QString &name) {
        for (const QJsonValue &key : keys) {
            if (key.toObject().value("name").toString() == name)
                return key.toObject();
        }
        return QJsonObject();
    };
    EXPECT_EQ(keyNamed("INIT REF").value("label").toArray(), (QJsonArray {"INIT", "REF"}));
    EXPECT_EQ(keyNamed("==== EXEC").value("label").toArray(), (QJsonArray {"====", "EXEC"}));
    EXPECT_EQ(keyNamed("LK0").value("label").toArray(), QJsonArray());
    // A key's frame is its desktop button's geometry as [x, y, width, height].
    const QRect frameOfA = panel->buttonWithTag("A")->geometry();
    EXPECT_EQ(keyNamed("A").value("frame").toArray(),
        (QJsonArray {frameOfA.x(), frameOfA.y(), frameOfA.width(), frameOfA.height()}));
    // pairedBrowser already took pair, paired and state, so anything left here would be an extra
    // message.
    EXPECT_EQ(browser->messages, QList<QJsonObject>()) << "nothing else yet";
}

TEST_F(BrowserServer, ChangesCarryOnlyWhatChanged)
{
    const auto browser = pairedBrowser();
    // Each change must produce exactly one "change" message carrying only the fields that differ;
    // cell entries are [row, col, text, size, colour].
    const struct {
        const char *what;
        std::function<void(TWRCDU &)> change;
        QJsonObject expected;
    } cases[] = {
        {"one cell", [](TWRCDU &p) { p.screen()->setCharacter('X', 1, 5); },
            {{"cells", QJsonArray {QJsonArray {1, 5, "X", 26, "ffffffff"}}}}},
        {"a colour and a size",
            [](TWRCDU &p) {
                p.screen()->setFontColour(0xFF000080, 3, 0);
                p.screen()->setFontSize(18, 3, 1);
            },
            {{"cells",
                QJsonArray {QJsonArray {3, 0, " ", 26, "ff000080"},
                    QJsonArray {3, 1, " ", 18, "ffffffff"}}}}},
        {"a line message's whole row, batched",
            [](TWRCDU &p) {
                // Row 13 is already blank, so clearing it adds nothing; "OK" is right-aligned into
                // columns 23 and 24 of 25.
                p.screen()->clearLine(13);
                p.screen()->setRightLine(13, "OK");
            },
            {{"cells",
                QJsonArray {QJsonArray {13, 23, "O", 26, "ffffffff"},
                    QJsonArray {13, 24, "K", 26, "ffffffff"}}}}},
        {"the EXEC light", [](TWRCDU &p) { p.setExecLight(true); }, {{"exec", true}}},
        {"an annunciator's text and light",
            [](TWRCDU &p) {
                p.msgLeftDown()->setMessage("FAIL");
                p.msgLeftDown()->show();
            },
            {{"annunciators",
                QJsonArray {QJsonArray {"DSPY", false}, QJsonArray {"FAIL", true},
                    QJsonArray {"MSG", false}, QJsonArray {"OFST", false}}}}},
        {"a light and a cell at once",
            [](TWRCDU &p) {
                p.setExecLight(false);
                p.screen()->setCharacter('Y', 0, 0);
            },
            {{"cells", QJsonArray {QJsonArray {0, 0, "Y", 26, "ffffffff"}}}, {"exec", false}}},
    };
    for (const auto &c : cases) {
        c.change(*panel);
        QJsonObject change = browser->take("change");
        // The type is dropped so the rest compares as a whole against the expected fields.
        change.remove("type");
        EXPECT_EQ(change, c.expected) << c.what;
    }
    // A write of what is already there sends nothing.
    panel->screen()->setCharacter('Y', 0, 0);
    panel->screen()->setCharacter('Z', 0, 1);
    const QJsonObject last = browser->take("change");
    EXPECT_EQ(last.value("cells").toArray(), (QJsonArray {QJsonArray {0, 1, "Z", 26, "ffffffff"}}));
    EXPECT_TRUE(browser->messages.isEmpty());
}

TEST_F(BrowserServer, AnotherPanelSendsAWholeStateToEveryBrowser)
{
    const auto first = pairedBrowser();
    const auto second = pairedBrowser();
    // Swapping the panel sends a full state instead of a change to every paired browser; the A320
    // screen has 26 columns instead of 25.
    usePanel(TWRCDU::create<TWRCDUA320>(QRectF(0, 0, 576, 768)));
    for (Browser *browser : {first.get(), second.get()}) {
        const QJsonObject state = browser->take("state");
        EXPECT_EQ(state.value("panel").toString(), "TWRCDUA320");
        EXPECT_EQ(state.value("cols").toInt(), 26);
    }
    EXPECT_EQ(server.browserCount(), 2);
}

TEST_F(BrowserServer, KeyNamesPressTheKeysOfEveryPanelClass)
{
    // Keys that tell the classes apart, with the MIDs the simulators expect.
    const struct {
        const char *panelClass;
        const char *name;
        uint32_t mid;
    } cases[] = {
        {"TWRCDU", "A", 0x21001F60},
        {"TWRCDU", "LK0", 0x21001F21},
        {"TWRCDU", "RK5", 0x21001F36},
        {"TWRCDU", "+/-", 0x21001F4B},
        {"TWRCDUX737", "N1 LIMIT", 0x21001F53},
        {"TWRCDUX737", "==== EXEC", 0x21001F5F},
        {"TWRCDUIX733", "<>", 0x21001FF9},
        {"TWRCDUP757", "DIR INTC", 0x21001F97},
        {"TWRCDUXFMC", "AP", 0x21001F50},
        {"TWRCDUUFMC", "ATC", 0x21001F8B},
        {"TWRCDUP777", "ALTN", 0x21001F8A},
        {"TWRCDUCRJ200", "MSG", 0x21001F8D},
        {"TWRCDUXPLANE", "-D->", 0x21001F5F},
        {"TWRCDUA320", "OVFY", 0x21001F9D},
        {"TWRCDUA320", "KEY 9C", 0x21001F9C},
        {"TWRCDUA320Q", "SEC F-PLN", 0x21001F89},
    };
    for (const TWRCDUPanelClass &panelClass : twrcdu_panel_classes()) {
        // Each class gets a fresh panel and a fresh browser; the previous browser is destroyed at
        // the end of the iteration.
        usePanel(panelClass.create(QRectF(0, 0, 576, 768), nullptr));
        recorder.mids.clear();
        QJsonObject state;
        const auto browser = pairedBrowser(&state);
        ASSERT_EQ(state.value("panel").toString(), panelClass.name);

        // Every key the page shows presses the desktop's key: one MID each, RST resets.
        const QJsonArray keys = state.value("keys").toArray();
        QStringList names;
        for (const QJsonValue &key : keys)
            names.append(key.toObject().value("name").toString());
        for (const QString &name : names)
            browser->send(QJsonDocument(QJsonObject {{"key", name}}).toJson());
        // Every key but RST yields one MID, hence names.size() - 1.
        ASSERT_TRUE(waitUntil([&] { return recorder.mids.size() == names.size() - 1; }))
            << panelClass.name << ": " << recorder.mids.size() << " of " << names.size() - 1;
        EXPECT_EQ(recorder.resets, 1);
        recorder.resets = 0;
        // All MIDs share the 0x21001F prefix and differ only in the low byte.
        for (uint32_t mid : recorder.mids)
            EXPECT_EQ(mid & 0xFFFFFF00, 0x21001F00u) << panelClass.name;

        for (const auto &c : cases) {
            // Only the rows for the class now being tested are checked.
            if (QLatin1String(c.panelClass) != QLatin1String(panelClass.name))
                continue;
            recorder.mids.clear();
            browser->send(QJsonDocument(QJsonObject {{"key", c.name}}).toJson());
            ASSERT_TRUE(waitUntil([&] { return !recorder.mids.isEmpty(); })) << c.name;
            EXPECT_EQ(recorder.mids, QList<uint32_t> {c.mid}) << c.panelClass << " " << c.name;
        }
        // Not one of the key names sent was refused by closing the socket.
        EXPECT_FALSE(browser->closed) << panelClass.name;
    }
}

TEST_F(BrowserServer, PairingRefusesWrongCodesAndUnknownTokens)
{
    const auto paired = pairedBrowser();

    Browser browser(server.port());
    ASSERT_FALSE(browser.take("pair").isEmpty());
    // Guarantees a six-digit code that differs from the current one.
    const QString wrong = server.code() == "000000" ? "000001" : "000000";
    browser.send(QJsonDocument(QJsonObject {{"pair", wrong}}).toJson());
    EXPECT_EQ(browser.take("refused").value("reason").toString(), "wrong code");
    // Well formed, 32 hex digits, but never issued.
    browser.send(R"({"token":"0123456789abcdef0123456789abcdef"})");
    EXPECT_EQ(browser.take("refused").value("reason").toString(), "unknown token");
    // A key before pairing closes the socket; nothing reaches the panel.
    browser.send(R"({"key":"A"})");
    EXPECT_TRUE(browser.waitUntilClosed());
    EXPECT_TRUE(recorder.mids.isEmpty());

    // The token of the first pairing lets a reloaded page back in without the code.
    Browser reloaded(server.port());
    ASSERT_FALSE(reloaded.take("pair").isEmpty());
    reloaded.send(QJsonDocument(QJsonObject {{"token", token}}).toJson());
    EXPECT_EQ(reloaded.take("state").value("panel").toString(), "TWRCDUX737");
    // The paired browser and the reloaded one; the closed socket is no longer counted.
    EXPECT_EQ(server.browserCount(), 2);

    // Tokens and the code last as long as the serving: switched off and on, both are new.
    const QString oldCode = server.code();
    // Switching off closes every open socket, paired ones included.
    server.setServing(false);
    EXPECT_TRUE(paired->waitUntilClosed());
    server.setServing(true);
    Browser later(server.port());
    ASSERT_FALSE(later.take("pair").isEmpty());
    later.send(QJsonDocument(QJsonObject {{"token", token}}).toJson());
    EXPECT_EQ(later.take("refused").value("reason").toString(), "unknown token");
    EXPECT_EQ(server.code().size(), 6);
}

TEST_F(BrowserServer, FiveWrongCodesAMinuteAndTheAddressMustWait)
{
    const QString wrong = server.code() == "000000" ? "000001" : "000000";
    Browser browser(server.port());
    ASSERT_FALSE(browser.take("pair").isEmpty());
    // Five wrong tries one second apart, from now + 1000 to now + 5000.
    for (int attempt = 0; attempt < 5; ++attempt) {
        now += 1000;
        browser.send(QJsonDocument(QJsonObject {{"pair", wrong}}).toJson());
        EXPECT_EQ(browser.take("refused").value("reason").toString(), "wrong code") << attempt;
    }
    // Even the right code is refused now, from any socket of that address.
    browser.send(QJsonDocument(QJsonObject {{"pair", server.code()}}).toJson());
    // A sixth try is refused whatever the code, and the count is kept per address, so a new socket
    // from the same loopback address is refused too.
    EXPECT_EQ(browser.take("refused").value("reason").toString(), "too many tries");
    Browser other(server.port());
    ASSERT_FALSE(other.take("pair").isEmpty());
    other.send(QJsonDocument(QJsonObject {{"pair", server.code()}}).toJson());
    EXPECT_EQ(other.take("refused").value("reason").toString(), "too many tries");

    // Once the first wrong try is a minute old, one more try is allowed.
    now += TWServePairing::tryWindowMs - 4000;
    other.send(QJsonDocument(QJsonObject {{"pair", server.code()}}).toJson());
    EXPECT_FALSE(other.take("paired").isEmpty());
    // Only the second socket has paired.
    EXPECT_EQ(server.browserCount(), 1);
}

TEST_F(BrowserServer, ABadMessageClosesOnlyItsOwnSocket)
{
    const struct {
        const char *what;
        std::function<void(Browser &)> send;
    } cases[] = {
        {"malformed JSON", [](Browser &b) { b.send(R"({"key":"A")"); }},
        {"an unknown key name", [](Browser &b) { b.send(R"({"key":"WARP"})"); }},
        {"a message over 4 kB",
            [](Browser &b) { b.send("{\"key\":\"A\"}" + QByteArray(4096, ' ')); }},
        {"a binary message", [](Browser &b) { b.socket.sendBinaryMessage("{\"key\":\"A\"}"); }},
        {"an unknown field", [](Browser &b) { b.send(R"({"type":"key"})"); }},
    };
    // Paired before the bad cases so it can show that their closures leave it untouched.
    const auto bystander = pairedBrowser();
    for (const auto &c : cases) {
        // A fresh paired browser per case, since each bad message is expected to cost its socket.
        const auto browser = pairedBrowser();
        c.send(*browser);
        EXPECT_TRUE(browser->waitUntilClosed()) << c.what;
        // No bad message reached the panel as a key.
        EXPECT_TRUE(recorder.mids.isEmpty()) << c.what;
    }
    // The bystander still sees the CDU and still presses keys.
    panel->screen()->setCharacter('Q', 4, 4);
    EXPECT_EQ(bystander->take("change").value("cells").toArray().size(), 1);
    bystander->send(R"({"key":"Q"})");
    EXPECT_TRUE(waitUntil([&] { return recorder.mids == QList<uint32_t> {0x21001F70}; }));
    EXPECT_FALSE(bystander->closed);
    // The five closed sockets are gone from the count; only the bystander is left.
    EXPECT_EQ(server.browserCount(), 1);
}

TEST_F(BrowserServer, OtherPathsAreNotTheCDU)
{
    // A WebSocket on any path other than /ws is closed and never counted.
    Browser browser(server.port(), QStringLiteral("/other"));
    EXPECT_TRUE(browser.waitUntilClosed());
    EXPECT_EQ(server.browserCount(), 0);
}

TEST_F(BrowserServer, APortInUseIsAProblemToShow)
{
    TWServeServer second([this] { return panel.get(); });
    second.setEndpoint(QHostAddress::LocalHost, server.port());
    // Binding fails because the first server already holds that port; the failure is reported
    // through problem() rather than thrown.
    second.setServing(true);
    EXPECT_FALSE(second.isServing());
    EXPECT_EQ(second.problem(), QStringLiteral("PORT %1 IN USE").arg(server.port()));
}

#include "serve_server_test.moc"
