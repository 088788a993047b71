#pragma once

#include <QObject>

#include <memory>

class QSoundEffect;

// The key click and the message chime, one process-wide object made on first use. A sound
// that is missing, or a machine without an audio device, plays as silence.
class TWAPPAudio : public QObject {
    Q_OBJECT

public:
    // The one object, made on first use on the main thread. The application owns it and
    // deletes it when it goes; a call after that makes a new one.
    static TWAPPAudio *audioController();
    ~TWAPPAudio() override;

    void playKeyClick();
    void playChime();

    bool audioEnabled() const { return m_audioEnabled; }
    void setAudioEnabled(bool enabled) { m_audioEnabled = enabled; }

    // Null when the sound could not be found.
    QSoundEffect *clickPlayer() const { return m_clickPlayer.get(); }
    QSoundEffect *chimePlayer() const { return m_chimePlayer.get(); }

signals:
    // The click was handed to its player at this volume (0 to 1).
    void clickPlayed(float volume);
    // The chime was handed to its player.
    void chimePlayed();

private:
    explicit TWAPPAudio(QObject *parent);
    bool play(QSoundEffect *player) const;

    std::unique_ptr<QSoundEffect> m_clickPlayer;
    std::unique_ptr<QSoundEffect> m_chimePlayer;
    bool m_audioEnabled = true;
};
