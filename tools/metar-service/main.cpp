// The METAR web service, over HTTPS on 127.0.0.1, answering from a file of reports.
//
//   metar-service --reports reports.txt [--port 0] [--certificate cert.pem --key key.pem]
//
// Prints "https <port>" once it listens, then "certificate <file>". Without the certificate
// files, or when they do not exist yet, a self-signed certificate for localhost and 127.0.0.1
// is made with openssl and written there (or into a temporary folder that lasts as long as the
// service), so a client can be told to trust it.
#include "MetarService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription("METAR web service over HTTPS on 127.0.0.1.");
    options.addHelpOption();
    const QCommandLineOption portOption("port", "TCP port; 0 picks a free one.", "port", "0");
    const QCommandLineOption reportsOption(
        "reports", "File of reports, one a line, the airport first.", "file");
    const QCommandLineOption certificateOption(
        "certificate", "PEM certificate to use, or to write when missing.", "file");
    const QCommandLineOption keyOption("key", "PEM private key to use, or to write.", "file");
    options.addOptions({portOption, reportsOption, certificateOption, keyOption});
    options.process(application);

    bool portValid = false;
    const uint port = options.value(portOption).toUInt(&portValid);
    if (!portValid || port > 65535) {
        std::fprintf(stderr, "metar-service: bad port\n");
        return 2;
    }

    MetarService service;
    if (options.isSet(reportsOption) && !service.loadReports(options.value(reportsOption))) {
        std::fprintf(stderr, "metar-service: cannot read the reports\n");
        return 1;
    }

    QTemporaryDir scratch;
    QString certificate = options.value(certificateOption);
    QString key = options.value(keyOption);
    if (certificate.isEmpty())
        certificate = scratch.filePath("metar-service.crt");
    if (key.isEmpty())
        key = scratch.filePath("metar-service.key");
    if (!QFileInfo::exists(certificate) || !QFileInfo::exists(key)) {
        if (!MetarService::makeSelfSignedCertificate(certificate, key)) {
            std::fprintf(stderr, "metar-service: openssl could not make a certificate\n");
            return 1;
        }
    }
    if (!service.setCertificate(certificate, key)) {
        std::fprintf(stderr, "metar-service: unusable certificate or key\n");
        return 1;
    }

    const quint16 listening = service.listen(static_cast<quint16>(port));
    if (listening == 0) {
        std::fprintf(stderr, "metar-service: cannot listen on port %u\n", port);
        return 1;
    }
    std::printf("https %u\n", listening);
    std::printf("certificate %s\n", qPrintable(certificate));
    std::fflush(stdout);
    return application.exec();
}
