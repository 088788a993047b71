#include "sound_support.h"

#include "panel/TWAPPAudio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSoundEffect>
#include <gtest/gtest.h>

namespace {

bool isLoading(const QSoundEffect *player)
{
    return player
        && (player->status() == QSoundEffect::Null || player->status() == QSoundEffect::Loading);
}

} // namespace

void waitForSoundsToLoad()
{
    const TWAPPAudio *audio = TWAPPAudio::audioController();
    QElapsedTimer waited;
    waited.start();
    while (isLoading(audio->clickPlayer()) || isLoading(audio->chimePlayer())) {
        ASSERT_LT(waited.elapsed(), 5000) << "the sounds did not load";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}
