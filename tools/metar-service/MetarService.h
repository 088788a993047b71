#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslServer>
#include <QString>

class QSslSocket;

// Serves METAR reports over HTTPS, one report per airport, read from a text file with one
// report a line, the airport identifier first.
//
//   GET /api/metar?icao=KJFK               the report as it is, "NOT FOUND" for an unknown
//                                          airport (the application's own service)
//   GET /api/data/metar?ids=KJFK&format=raw "METAR " and the report, or 204 No Content (the
//                                          public weather centre's kind of answer)
//
// Anything else gets 404. Each connection carries one request and is closed after the answer.
class MetarService : public QObject {
    Q_OBJECT
public:
    explicit MetarService(QObject *parent = nullptr);

    // Reads the reports; false when the file cannot be read.
    bool loadReports(const QString &path);
    void setReport(const QByteArray &report);
    // Uses a PEM certificate and its unencrypted private key; false when either is unusable.
    bool setCertificate(const QString &certificatePath, const QString &keyPath);
    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, or 0 on failure.
    quint16 listen(quint16 port);

    // Writes a self-signed certificate for "localhost" and 127.0.0.1 with its key, through the
    // openssl command. False when the command fails.
    static bool makeSelfSignedCertificate(const QString &certificatePath, const QString &keyPath);

    struct Answer {
        int status;
        QByteArray body;
    };
    // The answer to one request target (path and query).
    Answer answer(const QByteArray &target) const;

    // The head (request line and headers) of the last request read, and how many there were.
    QByteArray lastRequestHead() const { return m_lastRequestHead; }
    int requestCount() const { return m_requestCount; }

private:
    void serve(QSslSocket *socket);

    QSslServer m_server;
    QHash<QByteArray, QByteArray> m_reports;
    QByteArray m_lastRequestHead;
    int m_requestCount = 0;
};
