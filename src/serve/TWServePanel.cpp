/*
 * Turns a panel into the state the browser draws and brings browser key presses back to the panel.
 * stateOf reads the layout (class name, size and the frames of screen, keys and lights, all in
 * panel coordinates) and then the changing parts through readScreenAndLights. Keys are named by
 * keyName both in the state and in pressKey, so a name sent back finds the key it came from.
 * keysOf fixes the order of keys in the state.
 */
#include "serve/TWServePanel.h"

#include "core/TWMacRoman.h"
#include "panel/TWRCDU.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUSMSGView.h"
#include "panel/TWRCDUScreen.h"
#include "ui/UILabel.h"

namespace {

QRectF frameIn(const TWRCDU &panel, const QWidget &view)
{
    // mapTo gives the view's top-left corner in the panel's coordinates, however deeply the view
    // is nested; the size stays the same.
    return QRectF(view.mapTo(&panel, QPoint(0, 0)), view.size());
}

QStringList labelOf(const TWRCDUButton &key)
{
    QStringList lines;
    // A missing label is skipped, so a key has zero, one or two lines.
    for (const UILabel *label : {key.label1(), key.label2()}) {
        if (label)
            lines.append(label->text());
    }
    return lines;
}

QChar cellText(char chr)
{
    // Drawn as the screen draws them: 0 as a blank, the ISO degree sign as Mac OS Roman's.
    const auto byte = static_cast<unsigned char>(chr);
    if (byte == 0)
        return u' ';
    // Byte 0xB0 is looked up as 0xA1 before the Mac OS Roman conversion; every other byte is
    // looked up as it is.
    return twapp_mac_roman_char(byte == 0xB0 ? 0xA1 : byte);
}

} // namespace

namespace TWServePanel {

QString keyName(const TWRCDUButton &key)
{
    if (!key.buttonTag().isEmpty())
        return key.buttonTag();
    const uint32_t mid = TWRCDU::keyMidOf(key.buttonResource()).value_or(0);
    // The low byte of the key code as two uppercase hex digits, e.g. code 0x1A3 gives "KEY A3"; a
    // key without a code gives "KEY 00".
    return QStringLiteral("KEY %1").arg(mid & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QList<TWRCDUButton *> keysOf(const TWRCDU &panel)
{
    QList<TWRCDUButton *> keys = panel.leftButtons();
    keys.append(panel.rightButtons());
    if (panel.resetButton())
        keys.append(panel.resetButton());
    keys.append(panel.fmcButtons());
    return keys;
}

TWServeState stateOf(const TWRCDU &panel)
{
    TWServeState state;
    state.panelClass = QString::fromLatin1(panel.metaObject()->className());
    state.size = panel.size();
    const TWRCDUScreen &screen = *panel.screen();
    state.screenFrame = frameIn(panel, screen);
    for (const TWRCDUButton *key : keysOf(panel))
        state.keys.append({keyName(*key), labelOf(*key), frameIn(panel, *key)});
    const TWRCDUSMSGView *lights[]
        = {panel.msgLeftUp(), panel.msgLeftDown(), panel.msgRightUp(), panel.msgRightDown()};
    // Light frames and annunciators use the same order: left up, left down, right up, right down.
    for (size_t index = 0; index < std::size(lights); ++index)
        state.lightFrames[index] = frameIn(panel, *lights[index]);
    readScreenAndLights(panel, state);
    return state;
}

void readScreenAndLights(const TWRCDU &panel, TWServeState &state)
{
    const TWRCDUScreen &screen = *panel.screen();
    const TWRCDUSMSGView *lights[]
        = {panel.msgLeftUp(), panel.msgLeftDown(), panel.msgRightUp(), panel.msgRightDown()};
    for (size_t index = 0; index < std::size(lights); ++index) {
        state.annunciators[index]
            = {QString::fromLatin1(lights[index]->message()), !lights[index]->isHidden()};
    }
    // Clamped to the state's arrays, so a screen larger than them loses its extra rows and columns
    // rather than writing past the cells.
    state.rows = int(std::min<qint64>(screen.numberOfRows(), TWServeState::maxRows));
    state.cols = int(std::min<qint64>(screen.numberOfCols(), TWServeState::maxCols));
    for (int row = 0; row < state.rows; ++row) {
        for (int col = 0; col < state.cols; ++col) {
            const twmp_fmc_screen_c_s &cell = screen.screen().matrix[row][col];
            state.cells[row][col] = {cellText(cell.chr),
                cell.fsize == 0 ? TWRCDUScreen::normalFontSize : cell.fsize, cell.colour};
        }
    }
    state.exec = panel.execLight();
}

bool pressKey(const TWRCDU &panel, const QString &name)
{
    // The first key with the name is pressed; a later key of the same name is never reached.
    for (TWRCDUButton *key : keysOf(panel)) {
        if (keyName(*key) == name) {
            // As a mouse click: the click sound, the dimming, the key's action a pass later.
            key->click();
            return true;
        }
    }
    return false;
}

} // namespace TWServePanel
