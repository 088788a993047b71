/*
 * Builds the JSON messages sent to a browser and checks the requests it sends back. A full state
 * lists layout, cells in row order, EXEC light and annunciators; a change message carries only
 * what differs between two states of the same layout and falls back to a full state when the
 * layout differs. A request is an object with exactly one short text field: pair, token or key.
 */
#include "serve/TWServeProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// Longer than any code, token or key name.
constexpr qsizetype maxValueLength = 64;

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonArray rectArray(const QRectF &rect)
{
    // A rectangle as [x, y, width, height].
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QString colourText(uint32_t colour)
{
    // Eight lowercase hex digits, red first: 0xFF8000FF becomes "ff8000ff".
    return QStringLiteral("%1").arg(colour, 8, 16, QLatin1Char('0'));
}

QJsonArray cellArray(const TWServeCell &cell)
{
    // A cell as [text, size, colour], e.g. ["A", 26, "ffffffff"].
    return {QString(cell.text), int(cell.size), colourText(cell.colour)};
}

QJsonArray annunciatorArray(const TWServeState &state)
{
    QJsonArray lights;
    for (const TWServeAnnunciator &light : state.annunciators)
        lights.append(QJsonArray {light.text, light.shown});
    return lights;
}

} // namespace

bool TWServeState::sameLayout(const TWServeState &other) const
{
    // Cells, EXEC light and annunciators are left out: they are what a change message carries.
    return panelClass == other.panelClass && size == other.size && screenFrame == other.screenFrame
        && keys == other.keys && lightFrames == other.lightFrames && rows == other.rows
        && cols == other.cols;
}

QByteArray twserve_pair_message()
{
    return compact({{"type", "pair"}});
}

QByteArray twserve_paired_message(const QString &token)
{
    return compact({{"type", "paired"}, {"token", token}});
}

QByteArray twserve_refused_message(const QString &reason)
{
    return compact({{"type", "refused"}, {"reason", reason}});
}

QByteArray twserve_state_message(const TWServeState &state)
{
    QJsonArray keys;
    for (const TWServeKey &key : state.keys) {
        keys.append(QJsonObject {{"name", key.name},
            {"label", QJsonArray::fromStringList(key.label)}, {"frame", rectArray(key.frame)}});
    }
    QJsonArray lightFrames;
    for (const QRectF &frame : state.lightFrames)
        lightFrames.append(rectArray(frame));
    QJsonArray cells;
    // Row by row, rows times cols entries; the browser finds a cell's place from its index and
    // cols.
    for (int row = 0; row < state.rows; ++row) {
        for (int col = 0; col < state.cols; ++col)
            cells.append(cellArray(state.cells[row][col]));
    }
    return compact({
        {"type", "state"},
        {"panel", state.panelClass},
        {"width", state.size.width()},
        {"height", state.size.height()},
        {"screen", rectArray(state.screenFrame)},
        {"rows", state.rows},
        {"cols", state.cols},
        {"keys", keys},
        {"lights", lightFrames},
        {"cells", cells},
        {"exec", state.exec},
        {"annunciators", annunciatorArray(state)},
    });
}

QByteArray twserve_change_message(const TWServeState &before, const TWServeState &after)
{
    // Another layout (another panel, size or grid) gets the full state, so the browser redraws
    // everything.
    if (!before.sameLayout(after))
        return twserve_state_message(after);
    QJsonObject change;
    QJsonArray cells;
    for (int row = 0; row < after.rows; ++row) {
        for (int col = 0; col < after.cols; ++col) {
            const TWServeCell &cell = after.cells[row][col];
            if (cell == before.cells[row][col]) {
                continue;
            }
            // A changed cell as [row, col, text, size, colour].
            QJsonArray entry {row, col};
            for (const QJsonValue &value : cellArray(cell))
                entry.append(value);
            cells.append(entry);
        }
    }
    if (!cells.isEmpty())
        change.insert("cells", cells);
    if (after.exec != before.exec)
        change.insert("exec", after.exec);
    if (after.annunciators != before.annunciators)
        change.insert("annunciators", annunciatorArray(after));
    // An empty result means nothing changed and nothing needs sending.
    if (change.isEmpty())
        return {};
    // The type goes in after the emptiness check, which therefore sees only changes.
    change.insert("type", "change");
    return compact(change);
}

std::variant<TWServeRequest, QString> twserve_parse_request(QByteArrayView message)
{
    // The size is checked before parsing, so no parser work is spent on an oversized message.
    if (message.size() > twserve_max_request_size)
        return QStringLiteral("message over %1 bytes").arg(twserve_max_request_size);
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(message.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("malformed JSON: %1").arg(error.errorString());
    if (!document.isObject())
        return QStringLiteral("not a JSON object");
    const QJsonObject object = document.object();
    // {"key":"EXEC"} passes; {"key":"EXEC","x":1} and {} are refused.
    if (object.size() != 1)
        return QStringLiteral("not exactly one field");
    static const std::pair<const char *, TWServeRequest::Kind> fields[] = {
        {"pair", TWServeRequest::Pair},
        {"token", TWServeRequest::Token},
        {"key", TWServeRequest::Key},
    };
    for (const auto &[field, kind] : fields) {
        const QJsonValue value = object.value(QLatin1String(field));
        if (value.isUndefined())
            continue;
        // A number, an empty text or more than 64 characters is refused.
        if (!value.isString() || value.toString().isEmpty()
            || value.toString().size() > maxValueLength)
            return QStringLiteral("field %1 is not a short text").arg(QLatin1String(field));
        return TWServeRequest {kind, value.toString()};
    }
    // The one field is none of the three, e.g. {"foo":1} gives "unknown field foo".
    return QStringLiteral("unknown field %1").arg(object.keys().constFirst());
}
