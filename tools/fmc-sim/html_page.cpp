/*
 * Turns a Screen into the HTML page and serves it over TCP. htmlPage walks the grid row by row and
 * emits one div per non-blank cell, converting colour and character through cssColour and
 * pageText. HtmlServer builds that page anew from the DemoFmc's current screen for each request,
 * so keys handled on the bus show on the next fetch.
 */
#include "html_page.h"

#include "demo_fmc.h"
#include "peer_http.h"

#include <QTcpSocket>
#include <QTimer>

namespace fmcsim {

namespace {

constexpr qsizetype kLongestRequest = 8192;
// Every connection is dropped this long after it was accepted, whether its request was answered or
// not.
constexpr int kIdleConnectionMs = 5000;

// Named colours, rgb() and #hex: every form a reader of the page has to take.
QByteArray cssColour(std::uint32_t colour)
{
    if (colour == kYellow)
        return "yellow";
    if (colour == kGreen)
        return "green";
    // Colours are 0xRRGGBBAA and the low byte is dropped: yellow and green give names, white gives
    // rgb(255,255,255) and the rest six hex digits, so cyan 0x00FFFFFF gives #00ffff and magenta
    // 0xFF00FFFF gives #ff00ff.
    const int red = int(colour >> 24), green = int((colour >> 16) & 0xFF),
              blue = int((colour >> 8) & 0xFF);
    if (colour == kWhite)
        return QByteArray("rgb(") + QByteArray::number(red) + ',' + QByteArray::number(green) + ','
            + QByteArray::number(blue) + ')';
    return QByteArray("#")
        + QByteArray::number((colour >> 8) & 0xFFFFFF, 16).rightJustified(6, '0');
}

// The character as page text. "<" and ">" stay bare, as the aircraft writes them.
QByteArray pageText(char character)
{
    switch (character) {
    case '&':
        return "&amp;";
    case kDegree:
        return "&deg;";
    case '_':
        return "&#9744;"; // the box of an entry that is still required
    default:
        return QByteArray(1, character);
    }
}

} // namespace

QByteArray htmlPage(const Screen &screen)
{
    QByteArray page;
    for (int row = 0; row < screen.rows(); ++row)
        for (int col = 0; col < screen.cols(); ++col) {
            const Cell &cell = screen.at(row, col);
            // Blank cells produce nothing, so an empty screen gives an empty page.
            if (cell.chr == ' ')
                continue;
            // Row and column are padded to two digits, so row 3 column 12 becomes R03C12; the font
            // size is the cell size less 3, so large cells are 23px and small ones 17px.
            page += QByteArray("<div id=\"R") + QByteArray::number(row).rightJustified(2, '0') + 'C'
                + QByteArray::number(col).rightJustified(2, '0') + "\" style=\"color:"
                + cssColour(cell.colour) + ";font-size:" + QByteArray::number(cell.size - 3)
                + "px;\">" + pageText(cell.chr) + "</div>\n";
        }
    return page;
}

HtmlServer::HtmlServer(const DemoFmc &fmc, QObject *parent)
    : QObject(parent)
    , fmc_(fmc)
{
    connect(&server_, &QTcpServer::newConnection, this, &HtmlServer::accept);
}

bool HtmlServer::listen(quint16 port, QString *error)
{
    if (server_.listen(QHostAddress::AnyIPv4, port))
        return true;
    *error = server_.errorString();
    return false;
}

void HtmlServer::accept()
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QTcpSocket *client = server_.nextPendingConnection()) {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        const auto drop = [client] {
            client->abort();
            client->deleteLater();
        };
        // The client is the timer's context, so the drop does not run once the client has been
        // deleted.
        QTimer::singleShot(kIdleConnectionMs, client, drop);
        peerhttp::readRequests(
            client, kLongestRequest,
            [this, client](const peerhttp::Request &request) {
                const peerhttp::Headers headers {{"Content-Type", "text/html; charset=iso-8859-1"},
                    {"Cache-Control", "no-store"}};
                // The query is cut off, so "/cdu.html?x=1" is served like "/cdu.html".
                const QByteArray path = request.target.split('?').value(0);
                if (request.method != "GET" && request.method != "POST" && request.method != "HEAD")
                    peerhttp::respond(client, 405, headers, {});
                else if (path != "/cdu.html")
                    peerhttp::respond(client, 404, headers, {});
                else
                    peerhttp::respond(
                        client, 200, headers, htmlPage(fmc_.screen()), request.method != "HEAD");
            },
            drop);
    }
}

} // namespace fmcsim
