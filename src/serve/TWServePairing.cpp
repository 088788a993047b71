/*
 * Makes one random six-digit code per object and hands out random tokens for it, which are kept
 * for the object's life. Wrong tries are timed per address with the given clock and pruned
 * whenever that address tries again.
 */
#include "serve/TWServePairing.h"

#include <QDateTime>
#include <QRandomGenerator>

TWServePairing::TWServePairing(std::function<qint64()> clock)
    : m_clock(clock ? std::move(clock) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{
    // A number from 0 to 999999, zero-padded: 42 becomes "000042".
    m_code = QStringLiteral("%1").arg(
        QRandomGenerator::system()->bounded(1'000'000), 6, 10, QLatin1Char('0'));
}

bool TWServePairing::tooManyTries(const QString &address)
{
    auto found = m_wrongTries.find(address);
    if (found == m_wrongTries.end())
        return false;
    const qint64 now = m_clock();
    // Only tries inside the window count; an address with none left is forgotten.
    found->removeIf([now](qint64 time) { return now - time >= tryWindowMs; });
    if (found->isEmpty()) {
        m_wrongTries.erase(found);
        return false;
    }
    // Wrong tries at 0, 10, 20, 30 and 40 seconds block the address until 60 seconds, when four
    // remain; tries while blocked add no times, and even the right code is refused then.
    return found->size() >= maxWrongTries;
}

TWServePairing::Answer TWServePairing::pair(
    const QString &address, const QString &code, QString &token)
{
    token.clear();
    if (tooManyTries(address))
        return Answer::TooManyTries;
    if (code != m_code) {
        m_wrongTries[address].append(m_clock());
        return Answer::WrongCode;
    }
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
    m_tokens.insert(token);
    return Answer::Paired;
}
