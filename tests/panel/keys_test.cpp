/*
 * Tests TWRCDUButton and the shared TWAPPAudio controller. A key turns its tag into one or two
 * labels and lays them out for its frame. It passes a press to its delegate on a later event-loop
 * pass and dims briefly when pressed. The silent flag and the audio switch decide whether a click
 * or chime plays. keyWithTag makes each key with a fixed frame, and tests that press keys derive
 * from KeyPressTest so the sounds are loaded before any player is checked.
 */
#include "panel/TWAPPAudio.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUSquareLabel.h"
#include "sound_support.h"
#include "ui/UILabel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QSoundEffect>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

class KeyDelegate : public QObject {
    Q_OBJECT

public:
    QVariantList resources;
    QList<QObject *> pressedKeys;
    // The panel's line-key selector, given the key's resource.
    Q_INVOKABLE void fmcButtonPressed(const QVariant &mid) { resources.append(mid); }
    // Reached on each press as well as the key's own selector, with the key as its argument.
    Q_INVOKABLE void buttonPressed(QObject *key) { pressedKeys.append(key); }
};

void runEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // Running a real event loop lets the dimming animation's timers fire, which processEvents
    // alone would not wait for.
    loop.exec();
}

std::unique_ptr<TWRCDUButton> keyWithTag(const QString &tag, QSizeF size = QSizeF(63, 42))
{
    std::unique_ptr<TWRCDUButton> key(TWRCDUButton::buttonWithTag(tag, QPixmap()));
    // Every key starts with a 63 by 42 frame at (10, 10) unless given another size.
    key->setFrame(QRectF(QPointF(10, 10), size));
    return key;
}

void stopSounds()
{
    for (QSoundEffect *player : {TWAPPAudio::audioController()->clickPlayer(),
             TWAPPAudio::audioController()->chimePlayer()}) {
        // Stopping both players means isPlaying afterwards shows only what the test itself played;
        // ASSERT_NE returns from this function early if a player is missing.
        ASSERT_NE(player, nullptr);
        player->stop();
    }
}

bool clicked()
{
    return TWAPPAudio::audioController()->clickPlayer()->isPlaying();
}

// Presses click, so the sounds are loaded first.
class KeyPressTest : public ::testing::Test {
protected:
    void SetUp() override { waitForSoundsToLoad(); }
};

} // namespace

TEST(RCDUButton, BuildsLabelsFromTheTag)
{
    const struct {
        const char *tag;
        const char *first;
        const char *second;
        int fontSize;
        bool framed;
    } cases[] = {
        {"INIT REF", "INIT", "REF", 11, false},
        {"7", "7", nullptr, 15, false},
        {"==== EXEC", "====", "EXEC", 11, false},
        {"N", "N", nullptr, 15, true},
        {"S", "S", nullptr, 15, true},
        {"E", "E", nullptr, 15, true},
        {"W", "W", nullptr, 15, true},
        {"NDB", "NDB", nullptr, 11, false},
        {"LK", "LK", nullptr, 11, false},
        {"PREV PAGE NOW", "PREV", "PAGE", 11, false},
        {"LK3", nullptr, nullptr, 0, false},
        {"RK0", nullptr, nullptr, 0, false},
        {"", nullptr, nullptr, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        const auto key = keyWithTag(QString::fromUtf8(c.tag));
        EXPECT_EQ(key->buttonTag(), QString::fromUtf8(c.tag));
        ASSERT_EQ(key->label1() != nullptr, c.first != nullptr);
        ASSERT_EQ(key->label2() != nullptr, c.second != nullptr);
        // With no first label there is nothing more to compare.
        if (!c.first)
            continue;
        EXPECT_EQ(key->label1()->text(), c.first);
        EXPECT_EQ(key->label1()->font().pixelSize(), c.fontSize);
        EXPECT_EQ(qobject_cast<TWRCDUSquareLabel *>(key->label1()) != nullptr, c.framed);
        const bool bar = QLatin1String(c.first) == QLatin1String("====");
        // The "====" bar's text is transparent, so only the label's frame shows.
        EXPECT_EQ(key->label1()->textColor(), bar ? QColor(Qt::transparent) : QColor(Qt::white));
        if (c.second) {
            EXPECT_EQ(key->label2()->text(), c.second);
            EXPECT_EQ(key->label2()->font().pixelSize(), c.fontSize);
            EXPECT_EQ(qobject_cast<TWRCDUSquareLabel *>(key->label2()), nullptr);
        }
    }
}

TEST(RCDUButton, LaysLabelsOutForItsSize)
{
    const struct {
        const char *tag;
        QSizeF size;
        QRectF first;
        QRectF second;
    } cases[] = {
        {"INIT REF", {63, 42}, {0, 10.5, 63, 10.5}, {0, 21, 63, 10.5}},
        {"INIT REF", {80, 60}, {0, 10.5, 80, 19.5}, {0, 30, 80, 19.5}},
        {"==== EXEC", {63, 42}, {18.75, 10.5, 25.5, 6.75}, {0, 21, 63, 10.5}},
        {"7", {40, 40}, {0, 0, 40, 40}, {}},
        {"\u2190", {42, 42}, {0, -4, 42, 42}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        // The key is made at 10 by 10 and then resized, so the expected frames come from the
        // layout redone for the new size; label frames are relative to the key, so the origin
        // (100, 200) plays no part.
        const auto key = keyWithTag(QString::fromUtf8(c.tag), QSizeF(10, 10));
        key->setFrame(QRectF(QPointF(100, 200), c.size));
        EXPECT_EQ(key->label1()->frame(), c.first);
        if (key->label2()) {
            EXPECT_EQ(key->label2()->frame(), c.second);
        }
    }
}

TEST(RCDUButton, ANewTagReplacesTheLabels)
{
    const auto key = keyWithTag(QStringLiteral("N1 LIMIT"));
    key->setButtonTag(QStringLiteral("OVFY"));
    EXPECT_EQ(key->label1()->text(), "OVFY");
    EXPECT_EQ(key->label2(), nullptr);
    // The old labels are removed, not only hidden: one label child is left, laid out over the
    // whole key.
    EXPECT_EQ(key->findChildren<UILabel *>().size(), 1);
    EXPECT_EQ(key->label1()->frame(), QRectF(0, 0, 63, 42));
}

TEST_F(KeyPressTest, APressReachesTheDelegateOnALaterPass)
{
    KeyDelegate delegate;
    const auto key = keyWithTag(QStringLiteral("1"));
    key->setButtonDelegate(&delegate);
    key->setButtonSelector("fmcButtonPressed");
    key->setButtonResource(QVariant::fromValue<uint32_t>(0x21001F41));
    key->click();
    // Nothing reaches the delegate inside click(); the calls come on the next event-loop pass.
    EXPECT_TRUE(delegate.resources.isEmpty());
    EXPECT_TRUE(delegate.pressedKeys.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.resources, QVariantList({QVariant::fromValue<uint32_t>(0x21001F41)}));
    EXPECT_EQ(delegate.pressedKeys, QList<QObject *>({key.get()}));
}

TEST_F(KeyPressTest, KeysWithoutADelegateOrOperationDoNothingMore)
{
    KeyDelegate delegate;
    QObject deaf;
    const auto key = keyWithTag(QStringLiteral("CLR"));
    key->setButtonSelector("fmcButtonPressed");
    key->click();
    key->setButtonDelegate(&deaf);
    key->click();
    key->setButtonDelegate(&delegate);
    key->setButtonSelector("missing");
    key->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate.resources.isEmpty());
    // Only the third click has a delegate with buttonPressed, so one key is recorded and no
    // resource, because "missing" does not exist.
    EXPECT_EQ(delegate.pressedKeys.size(), 1);
}

TEST_F(KeyPressTest, APressDimsTheKeyBrieflyAndBack)
{
    const auto key = keyWithTag(QStringLiteral("A"));
    key->click();
    // Clicking attaches an opacity effect to the key.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(key->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    qreal lowest = 1.0;
    QObject::connect(effect, &QGraphicsOpacityEffect::opacityChanged,
        [&lowest](qreal opacity) { lowest = qMin(lowest, opacity); });
    runEventLoopFor(300);
    // Within 300 ms the opacity dips to about 0.9 and is back at 1.0.
    EXPECT_NEAR(lowest, 0.9, 0.02);
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
}

TEST_F(KeyPressTest, ASilentKeyDoesNotClickButStillActs)
{
    KeyDelegate delegate;
    const auto key = keyWithTag(QStringLiteral("B"));
    key->setButtonDelegate(&delegate);
    key->setButtonSelector("fmcButtonPressed");

    stopSounds();
    key->setSilentButton(true);
    key->click();
    EXPECT_FALSE(clicked());
    // A silent key still dims and still reaches its delegate.
    EXPECT_NE(key->graphicsEffect(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.resources.size(), 1);

    key->setSilentButton(false);
    key->click();
    EXPECT_TRUE(clicked());
    stopSounds();
}

TEST_F(KeyPressTest, AudioIsSilentWhenDisabled)
{
    TWAPPAudio *audio = TWAPPAudio::audioController();
    // audioController() gives the same object on every call while it exists.
    EXPECT_EQ(TWAPPAudio::audioController(), audio);
    stopSounds();
    audio->setAudioEnabled(false);
    audio->playKeyClick();
    audio->playChime();
    EXPECT_FALSE(audio->clickPlayer()->isPlaying());
    EXPECT_FALSE(audio->chimePlayer()->isPlaying());

    audio->setAudioEnabled(true);
    audio->playChime();
    EXPECT_TRUE(audio->chimePlayer()->isPlaying());
    stopSounds();
}

TEST(AudioController, ANewOneIsMadeAfterTheOldOneWasDeleted)
{
    // The application deletes the audio object with its children when it goes; a call after
    // that must not hand out the deleted one.
    delete TWAPPAudio::audioController();
    TWAPPAudio *audio = TWAPPAudio::audioController();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->parent(), QCoreApplication::instance());
    EXPECT_TRUE(audio->audioEnabled());
    EXPECT_NE(audio->chimePlayer(), nullptr);
    // Later tests rely on the sounds of this new controller being loaded.
    waitForSoundsToLoad();
}

#include "keys_test.moc"
