#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

// Pairing of browsers: the desktop shows a six-digit code, a browser that presents it gets a
// token that lets it back in for as long as this object lives (so a reloaded page or a dropped
// socket needs no new code). Wrong codes are limited per address: after five in a minute, every
// try from that address is refused until the oldest of them is a minute old.
class TWServePairing {
public:
    static constexpr int maxWrongTries = 5;
    static constexpr qint64 tryWindowMs = 60'000;

    enum class Answer {
        Paired,
        WrongCode,
        TooManyTries
    };

    // The clock in milliseconds; tests pass their own.
    explicit TWServePairing(std::function<qint64()> clock = {});

    QString code() const { return m_code; }
    // The token of a successful pairing; empty otherwise.
    Answer pair(const QString &address, const QString &code, QString &token);
    bool knowsToken(const QString &token) const { return m_tokens.contains(token); }

private:
    bool tooManyTries(const QString &address);

    std::function<qint64()> m_clock;
    QString m_code;
    QSet<QString> m_tokens;
    // The times of the wrong tries of each address within the window.
    QHash<QString, QList<qint64>> m_wrongTries;
};
