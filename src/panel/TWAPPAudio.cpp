#include "TWAPPAudio.h"

#include <QCoreApplication>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>

namespace {

constexpr float clickVolume = 0.2f;

std::unique_ptr<QSoundEffect> loadSound(const QString &name)
{
    const QString path = QStringLiteral(":/sounds/%1.wav").arg(name);
    if (!QFile::exists(path))
        return nullptr;
    auto player = std::make_unique<QSoundEffect>();
    player->setSource(QUrl(QStringLiteral("qrc") + path));
    return player;
}

} // namespace

TWAPPAudio *TWAPPAudio::audioController()
{
    // Made once, also when first asked from two threads at a time; it goes with the application.
    static TWAPPAudio *const controller = new TWAPPAudio(QCoreApplication::instance());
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
    play(m_clickPlayer.get());
}

void TWAPPAudio::playChime()
{
    play(m_chimePlayer.get());
}

void TWAPPAudio::play(QSoundEffect *player) const
{
    if (m_audioEnabled && player)
        player->play();
}
