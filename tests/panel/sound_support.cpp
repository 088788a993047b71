/*
 * Blocks a test until both sound players of the audio controller have left the Null and Loading
 * states, and fails the test if they never do.
 */
#include "sound_support.h"

#include "panel/TWAPPAudio.h"
#include "wait_support.h"

#include <QSoundEffect>
#include <gtest/gtest.h>

namespace {

bool isLoading(const QSoundEffect *player)
{
    // A missing player counts as settled; a Null status still counts as loading.
    return player
        && (player->status() == QSoundEffect::Null || player->status() == QSoundEffect::Loading);
}

} // namespace

void waitForSoundsToLoad()
{
    const TWAPPAudio *audio = TWAPPAudio::audioController();
    ASSERT_TRUE(waitUntil([audio] {
        return !isLoading(audio->clickPlayer()) && !isLoading(audio->chimePlayer());
    })) << "the sounds did not load";
}
