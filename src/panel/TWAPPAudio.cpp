/*
 * Plays the panel's two sounds through one object made on first use. Each sound is loaded from the
 * application's resources when that object is constructed. Each play request goes through play(),
 * which refuses when audio is off or the sound was not found, and otherwise starts the sound and
 * reports it with a signal.
 */
#include "panel/TWAPPAudio.h"

#include "panel/Logging.h"
#include "panel/TWRCDUDisplaySettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace {

constexpr float clickVolume = 0.2f;

std::unique_ptr<QSoundEffect> loadSound(const QString &name)
{
    const QString path = QStringLiteral(":/sounds/%1.wav").arg(name);
    // A missing resource gives a null player, which play() treats as silence.
    if (!QFile::exists(path)) {
        qCWarning(rcduPanel) << "no sound" << path << "- it stays silent";
        return nullptr;
    }
    auto player = std::make_unique<QSoundEffect>();
    // A load failure shows up later as a status change, so it is logged here. The player still
    // exists, and play() still returns true for it.
    QObject::connect(
        player.get(), &QSoundEffect::statusChanged, player.get(), [raw = player.get(), path] {
            if (raw->status() == QSoundEffect::Error)
                qCWarning(rcduPanel) << "cannot load the sound" << path << "- it stays silent";
        });
    player->setSource(QUrl(QStringLiteral("qrc") + path));
    return player;
}

} // namespace

TWAPPAudio *TWAPPAudio::audioController()
{
    // Tracked rather than owned: the application deletes it with its other children, and a
    // pointer kept past that would dangle.
    static QPointer<TWAPPAudio> controller;
    if (!controller)
        controller = new TWAPPAudio(QCoreApplication::instance());
    return controller;
}

TWAPPAudio::TWAPPAudio(QObject *parent)
    : QObject(parent)
    , m_clickPlayer(loadSound(QStringLiteral("keyclick")))
    , m_chimePlayer(loadSound(QStringLiteral("chime")))
{
    if (m_clickPlayer)
        m_clickPlayer->setVolume(clickVolume);
}

TWAPPAudio::~TWAPPAudio() = default;

void TWAPPAudio::playKeyClick()
{
    // The pilot's volume scales the click's own quiet level, so full volume is the usual click.
    const TWRCDUDisplaySettings &settings = *TWRCDUDisplaySettings::shared();
    if (!settings.keyClick())
        return;
    // The setting scales the fixed quiet level; for example, a setting of 0.5 gives 0.2 x 0.5 =
    // 0.1.
    const float volume = clickVolume * float(settings.keyClickVolume());
    if (m_clickPlayer)
        m_clickPlayer->setVolume(volume);
    if (play(m_clickPlayer.get()))
        emit clickPlayed(volume);
}

void TWAPPAudio::playChime()
{
    if (play(m_chimePlayer.get()))
        emit chimePlayed();
}

bool TWAPPAudio::play(QSoundEffect *player) const
{
    if (!m_audioEnabled || !player)
        return false;
    player->play();
    return true;
}
