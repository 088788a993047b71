#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <variant>

// The browser CDU's messages: JSON objects in WebSocket text frames (docs/browser-cdu.md).
//
// Browser to application, at most maxRequestSize bytes each; anything else closes the socket:
//   {"pair": "123456"}      the code shown on the desktop; answered by "paired" and a state
//   {"token": "<hex>"}      a token from an earlier pairing; answered by a state or "refused"
//   {"key": "A"}            a key press by the key's name (its tag: "A", "LK0", "INIT REF")
//
// Application to browser:
//   {"type": "pair"}                               sent on connect: pair or present a token
//   {"type": "paired", "token": "<hex>"}
//   {"type": "refused", "reason": "wrong code"}    also "unknown token", "too many tries"
//   {"type": "state", ...}                         the whole CDU (below), on pairing and
//                                                  whenever the panel or its size changes
//   {"type": "change", ...}                        only what changed, at most every 20 ms
//
// A state carries "panel" (the panel class), "width" and "height" (the panel in points),
// "screen" [x, y, w, h], "rows", "cols", "keys" [{"name", "label": [lines], "frame": [x, y, w,
// h]}], "lights" [[x, y, w, h] of each annunciator], "cells" (rows x cols of [text, size code,
// "rrggbbaa"], row by row), "exec" (boolean) and "annunciators" (four [text, shown]: left up,
// left down, right up, right down). Frames are in the panel's points from its top-left corner.
// A change carries "cells" as [row, col, text, size code, "rrggbbaa"] for the cells that
// differ, and "exec" and "annunciators" only when they differ.

struct TWServeCell {
    QChar text = u' ';
    uint8_t size = 26;
    uint32_t colour = 0xFFFFFFFF;
    bool operator==(const TWServeCell &) const = default;
};

struct TWServeAnnunciator {
    QString text;
    bool shown = false;
    bool operator==(const TWServeAnnunciator &) const = default;
};

struct TWServeKey {
    QString name;
    QStringList label;
    QRectF frame;
    bool operator==(const TWServeKey &) const = default;
};

// What a browser shows of one panel: its layout and its screen and lights.
struct TWServeState {
    static constexpr int maxRows = 16;
    static constexpr int maxCols = 30;

    QString panelClass;
    QSizeF size;
    QRectF screenFrame;
    QList<TWServeKey> keys;
    std::array<QRectF, 4> lightFrames {};
    int rows = 0;
    int cols = 0;
    std::array<std::array<TWServeCell, maxCols>, maxRows> cells {};
    bool exec = false;
    std::array<TWServeAnnunciator, 4> annunciators {};

    // Everything but the cells and lights: a browser needs a whole state when this differs.
    bool sameLayout(const TWServeState &other) const;
};

QByteArray twserve_pair_message();
QByteArray twserve_paired_message(const QString &token);
QByteArray twserve_refused_message(const QString &reason);
QByteArray twserve_state_message(const TWServeState &state);
// Only what differs; empty when nothing does. A different layout gives a whole state.
QByteArray twserve_change_message(const TWServeState &before, const TWServeState &after);

// A message of a browser.
struct TWServeRequest {
    enum Kind {
        Pair,
        Token,
        Key
    };
    Kind kind;
    QString value;
    bool operator==(const TWServeRequest &) const = default;
};

constexpr qsizetype twserve_max_request_size = 4096;

// The request, or why the message is refused: too long, not JSON, not an object with exactly
// one of the known fields holding a text of sensible length.
std::variant<TWServeRequest, QString> twserve_parse_request(QByteArrayView message);
