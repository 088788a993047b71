#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QObject;
class TWRCDU;
class TWSKYMETAR;

// The METAR page: the airport typed in, the life of its report's download and the page that
// shows the report or what went wrong. One download at most is in progress; its callbacks go to
// the delegate given when it starts, which also owns it.
class TWRCDUMenuMetar {
public:
    // The airport remembered from an earlier run.
    void loadSettings();

    QString icao() const { return m_icao; }
    // The last report received, kept while the page is away; none when there is none.
    const std::optional<QByteArray> &text() const { return m_text; }
    // The download in progress; none when there is none.
    TWSKYMETAR *download() const { return m_download; }

    // Takes the airport from the scratchpad's text (four letters, blanks ignored, or nothing to
    // forget it) and downloads its report; anything else leaves an error for the page.
    void enterAirport(const QString &scratchpad, QObject *delegate);
    // Downloads the airport's report again, forgetting the one shown.
    void reload(QObject *delegate);
    // Starts a download of the airport's report, dropping the one in progress; none without an
    // airport. The report shown stays until the answer arrives.
    void refresh(QObject *delegate);

    // The download's news; each answers whether there was a download to hear from.
    bool downloadFinished();
    bool downloadFailed();

    // The METAR page; its keys call the page actions of `actions`.
    void show(TWRCDU &panel, QObject *actions);

private:
    void release();

    QString m_icao;
    QString m_errorMessage;
    std::optional<QByteArray> m_text;
    TWSKYMETAR *m_download = nullptr;
};
