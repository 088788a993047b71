// The CDU screen as the HTML page one aircraft serves instead of streaming it: one div per cell
// that is not blank, with the cell in its id and the colour and font size in its style.
#pragma once

#include <QByteArray>
#include <QTcpServer>

namespace fmcsim {

class DemoFmc;
class Screen;

// The page bytes, ISO 8859-1.
QByteArray htmlPage(const Screen &screen);

// Serves "/cdu.html" over HTTP/1.1, one request per connection.
class HtmlServer : public QObject {
    Q_OBJECT
public:
    explicit HtmlServer(const DemoFmc &fmc, QObject *parent = nullptr);
    bool listen(quint16 port, QString *error);
    quint16 port() const { return server_.serverPort(); }

private:
    void accept();

    const DemoFmc &fmc_;
    QTcpServer server_;
};

} // namespace fmcsim
