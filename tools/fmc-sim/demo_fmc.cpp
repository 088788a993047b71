/*
 * Keeps the demo FMC's state and draws it into a character grid. Screen is a fixed 16 by 30 array
 * of cells of which only the clamped rows and columns are used, and writes past its edges are
 * dropped. Each key goes through pressKey, which changes the page, the scratchpad, the message,
 * the DELETE flag or an entered value by way of lineSelect, typeCharacter and clearKey, and then
 * calls render. render throws the old grid away and draws the current page and the scratchpad row
 * from state alone, so no drawing survives from one key to the next; lights are derived from the
 * same state on demand.
 */
#include "demo_fmc.h"

#include <algorithm>

namespace fmcsim {

// Clamping keeps every later index inside the fixed array: a request for 20 rows and 40 columns
// gives 16 by 30, and zero or negative sizes give 1.
Screen::Screen(int rows, int cols)
    : rows_(std::clamp(rows, 1, kMaxRows))
    , cols_(std::clamp(cols, 1, kMaxCols))
{
}

void Screen::put(int row, int col, const QByteArray &text, std::uint8_t size, std::uint32_t colour)
{
    // Rows outside the screen are ignored whole, while columns are checked per character, so text
    // starting left of column 0 keeps its visible tail.
    if (row < 0 || row >= rows_)
        return;
    for (int index = 0; index < text.size(); ++index) {
        const int at = col + index;
        if (at >= 0 && at < cols_)
            cells_[row][at] = {text[index], size, colour};
    }
}

void Screen::putRight(int row, const QByteArray &text, std::uint8_t size, std::uint32_t colour)
{
    // The start column is the width less the text length: on 24 columns "POS INIT>" (9 characters)
    // starts at 15 and ends at 23, and text wider than the screen loses its leading characters
    // through put's clipping.
    put(row, cols_ - static_cast<int>(text.size()), text, size, colour);
}

// The row must lie in 0 to rows()-1, as no check is made here; the result always has cols()
// characters, blanks included.
QByteArray Screen::rowText(int row) const
{
    QByteArray text;
    for (int col = 0; col < cols_; ++col)
        text.append(cells_[row][col].chr);
    return text;
}

// Codes not listed, among them the default 0x01000001, fall to 14 rows of 25 columns.
ScreenSize screenSizeFor(std::uint32_t fmcType)
{
    switch (fmcType) {
    case 0x1000200: // IX733
    case 0x1000004: // P757
    case 0x1000008: // P777
    case 0x1000100: // A320Q
        return {14, 24};
    case 0x1000010: // CRJ200
        return {15, 24};
    case 0x1000020: // XFMC
        return {14, 30};
    case 0x1000002: // A320
        return {14, 26};
    default:
        return {14, 25};
    }
}

namespace {

// Key codes, the low byte of the key MIDs.
constexpr std::uint8_t kKeyLeftFirst = 0x21;
constexpr std::uint8_t kKeyRightFirst = 0x31;
constexpr std::uint8_t kKeyDigitFirst = 0x40;
constexpr std::uint8_t kKeyDot = 0x4A;
constexpr std::uint8_t kKeyPlusMinus = 0x4B;
constexpr std::uint8_t kKeyInitRef = 0x51;
constexpr std::uint8_t kKeyMenu = 0x52;
constexpr std::uint8_t kKeyPrevPage = 0x54;
constexpr std::uint8_t kKeyNextPage = 0x55;
constexpr std::uint8_t kKeyRte = 0x58;
constexpr std::uint8_t kKeyExec = 0x5F;
// Letters run A to Z from 0x60, so 0x63 types D and 0x79 types Z; digits run 0 to 9 from 0x40.
constexpr std::uint8_t kKeyLetterFirst = 0x60;
constexpr std::uint8_t kKeySpace = 0x7A;
constexpr std::uint8_t kKeyDel = 0x7B;
constexpr std::uint8_t kKeySlash = 0x7C;
constexpr std::uint8_t kKeyClr = 0x7D;

// Set as the message when a checked entry fails; it then blocks typing and entries until CLR.
const QByteArray kInvalidEntry = "INVALID ENTRY";
const QByteArray kDelete = "DELETE";

// Exactly four capital letters, so "ABCD" passes while "ABC1" and "ABCDE" fail.
bool isAirport(const QByteArray &text)
{
    return text.size() == 4
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Only capitals and digits, from 1 to longest characters: with longest 5, "A12" passes and "A-12"
// or "A12345" fail.
bool isAlphanumeric(const QByteArray &text, int longest)
{
    return !text.isEmpty() && text.size() <= longest
        && std::all_of(text.begin(), text.end(),
            [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

bool isGate(const QByteArray &text)
{
    return isAlphanumeric(text, 5);
}

bool isFlightNumber(const QByteArray &text)
{
    return isAlphanumeric(text, 8);
}

// The placeholder has the field's width: an empty required field shows underscores, which the HTML
// page turns into boxes, and an empty optional one shows dashes.
QByteArray orBoxes(const QByteArray &value, int width)
{
    return value.isEmpty() ? QByteArray(width, '_') : value;
}

QByteArray orDashes(const QByteArray &value, int width)
{
    return value.isEmpty() ? QByteArray(width, '-') : value;
}

} // namespace

DemoFmc::DemoFmc(ScreenSize size)
    : screen_(size.rows, size.cols)
{
    // Draws the initial IDENT page so the screen is complete before any key arrives.
    render();
}

std::uint32_t DemoFmc::lights() const
{
    // Both lights can be lit together; the MSG bit follows the message and the EXEC bit a route
    // change waiting for EXEC.
    return (message_.isEmpty() ? 0 : kLightMsg) | (execPending_ ? kLightExec : 0);
}

QByteArray DemoFmc::messageText(int light)
{
    static const QByteArray texts[] = {"DSPY", "FAIL", "MSG", "OFST"};
    // Indexes outside 0 to 3 give an empty text.
    return light >= 0 && light < 4 ? texts[light] : QByteArray();
}

void DemoFmc::pressKey(std::uint8_t code)
{
    // The four ranges are tested before the switch, and none of the single key codes below falls
    // inside them.
    if (code >= kKeyLeftFirst && code < kKeyLeftFirst + 6)
        lineSelect(code - kKeyLeftFirst, Side::Left);
    else if (code >= kKeyRightFirst && code < kKeyRightFirst + 6)
        lineSelect(code - kKeyRightFirst, Side::Right);
    else if (code >= kKeyDigitFirst && code < kKeyDigitFirst + 10)
        typeCharacter(static_cast<char>('0' + code - kKeyDigitFirst));
    else if (code >= kKeyLetterFirst && code < kKeyLetterFirst + 26)
        typeCharacter(static_cast<char>('A' + code - kKeyLetterFirst));
    else {
        switch (code) {
        case kKeyDot:
            typeCharacter('.');
            break;
        case kKeyPlusMinus:
            typeCharacter('-');
            break;
        case kKeySpace:
            typeCharacter(' ');
            break;
        case kKeySlash:
            typeCharacter('/');
            break;
        case kKeyClr:
            clearKey();
            break;
        case kKeyDel:
            // DEL only arms DELETE when the scratchpad row is otherwise empty; with text or a
            // message showing it does nothing.
            if (message_.isEmpty() && scratchpad_.isEmpty())
                deleting_ = true;
            break;
        case kKeyInitRef:
        case kKeyMenu:
            page_ = Page::Ident;
            break;
        case kKeyRte:
            page_ = Page::Route1;
            break;
        case kKeyNextPage:
        case kKeyPrevPage:
            // NEXT and PREV both just flip between the two route pages; on IDENT and POS INIT they
            // do nothing.
            if (page_ == Page::Route1 || page_ == Page::Route2)
                page_ = page_ == Page::Route1 ? Page::Route2 : Page::Route1;
            break;
        case kKeyExec:
            // EXEC without a pending change is ignored; with one it makes the route active and
            // turns the EXEC light off.
            if (execPending_) {
                execPending_ = false;
                routeActive_ = true;
            }
            break;
        default:
            break;
        }
    }
    // Every key, known or not, redraws the screen.
    render();
}

void DemoFmc::typeCharacter(char character)
{
    // A message stays until CLR, as on the real unit.
    if (!message_.isEmpty())
        return;
    // Typing ends a pending DELETE, so the next line select enters the text instead of clearing
    // the field.
    deleting_ = false;
    // The scratchpad holds at most one row: on 24 columns a 25th character is dropped.
    if (scratchpad_.size() < screen_.cols())
        scratchpad_.append(character);
}

void DemoFmc::clearKey()
{
    // CLR undoes one thing per press, in this order: the message, then DELETE, then the last
    // scratchpad character.
    if (!message_.isEmpty())
        message_.clear();
    else if (deleting_)
        deleting_ = false;
    else
        scratchpad_.chop(1);
}

void DemoFmc::enter(QByteArray &value, bool (*valid)(const QByteArray &))
{
    if (!message_.isEmpty())
        return;
    // DELETE empties the field without any check and leaves the scratchpad as it is, which is
    // empty since DEL only arms with an empty scratchpad.
    if (deleting_) {
        value.clear();
        deleting_ = false;
        return;
    }
    if (scratchpad_.isEmpty())
        return;
    // A failed check keeps the scratchpad text so it can be corrected once CLR has removed the
    // message.
    if (!valid(scratchpad_)) {
        message_ = kInvalidEntry;
        return;
    }
    value = scratchpad_;
    scratchpad_.clear();
}

void DemoFmc::lineSelect(int line, Side side)
{
    const bool left = side == Side::Left;
    switch (page_) {
    case Page::Ident:
        if (line == 5 && !left)
            page_ = Page::PosInit;
        break;
    case Page::PosInit:
        if (line == 1 && left)
            enter(refAirport_, isAirport);
        else if (line == 2 && left)
            enter(gate_, isGate);
        else if (line == 5)
            page_ = left ? Page::Ident : Page::Route1;
        break;
    case Page::Route1:
        if (line == 0) {
            // The old value tells whether the entry changed anything; an invalid entry, an empty
            // scratchpad, a DELETE of an empty field or re-entering the same code leaves it equal,
            // so EXEC is not lit.
            const QByteArray before = left ? origin_ : destination_;
            enter(left ? origin_ : destination_, isAirport);
            if ((left ? origin_ : destination_) != before)
                execPending_ = true;
        } else if (line == 1 && !left) {
            enter(flightNumber_, isFlightNumber);
        } else if (line == 5 && left) {
            page_ = Page::Route2;
        } else if (line == 5 && !left && !routeActive_ && !execPending_) {
            execPending_ = true;
        }
        break;
    case Page::Route2:
        if (line == 5 && left)
            page_ = Page::Route1;
        break;
    }
}

void DemoFmc::title(const QByteArray &text, const QByteArray &pageNumber)
{
    // The title is centred: on 24 columns "IDENT" starts at (24-5)/2 = 9; a title wider than the
    // screen starts at 0.
    const int start = std::max(0, (screen_.cols() - static_cast<int>(text.size())) / 2);
    screen_.put(0, start, text);
    screen_.putRight(0, pageNumber, kSmallFont);
}

void DemoFmc::label(int line, Side side, const QByteArray &text)
{
    const int row = 1 + 2 * line;
    if (side == Side::Left)
        screen_.put(row, 1, text, kSmallFont);
    else
        screen_.putRight(row, text + ' ', kSmallFont);
}

void DemoFmc::field(int line, Side side, const QByteArray &text, std::uint32_t colour)
{
    const int row = 2 + 2 * line;
    if (side == Side::Left)
        screen_.put(row, 0, text, kLargeFont, colour);
    else
        screen_.putRight(row, text, kLargeFont, colour);
}

void DemoFmc::render()
{
    // Replacing the grid with a blank one of the same size clears every cell before the page is
    // drawn.
    screen_ = Screen(screen_.rows(), screen_.cols());
    switch (page_) {
    case Page::Ident:
        renderIdent();
        break;
    case Page::PosInit:
        renderPosInit();
        break;
    case Page::Route1:
        renderRoute1();
        break;
    case Page::Route2:
        renderRoute2();
        break;
    }
    // The scratchpad row shows one thing: the message first, else DELETE in yellow, else the typed
    // text.
    const int last = screen_.rows() - 1;
    if (!message_.isEmpty())
        screen_.put(last, 0, message_);
    else if (deleting_)
        screen_.put(last, 0, kDelete, kLargeFont, kYellow);
    else
        screen_.put(last, 0, scratchpad_);
}

void DemoFmc::renderIdent()
{
    title("IDENT", "1/1");
    label(0, Side::Left, "MODEL");
    field(0, Side::Left, "737-800");
    label(0, Side::Right, "ENG RATING");
    field(0, Side::Right, "26K");
    label(1, Side::Left, "NAV DATA");
    field(1, Side::Left, "DEMO2612");
    label(1, Side::Right, "ACTIVE");
    field(1, Side::Right, "DEC11JAN08", kGreen);
    label(2, Side::Left, "OP PROGRAM");
    field(2, Side::Left, "REMOTE CDU", kCyan);
    field(5, Side::Left, "<INDEX");
    field(5, Side::Right, "POS INIT>");
}

void DemoFmc::renderPosInit()
{
    title("POS INIT", "1/1");
    label(0, Side::Right, "LAST POS");
    field(0, Side::Right, QByteArray("N47") + kDegree + "27.0 W122" + kDegree + "18.5");
    label(1, Side::Left, "REF AIRPORT");
    field(1, Side::Left, orDashes(refAirport_, 4));
    label(2, Side::Left, "GATE");
    field(2, Side::Left, orDashes(gate_, 5));
    label(3, Side::Right, "SET IRS POS");
    field(3, Side::Right, QByteArray("___") + kDegree + "__._ ____" + kDegree + "__._");
    label(4, Side::Left, "GMT-MON/DY");
    field(4, Side::Left, "1230Z 12/12", kMagenta);
    field(5, Side::Left, "<INDEX");
    field(5, Side::Right, "ROUTE>");
}

void DemoFmc::renderRoute1()
{
    // The title reads MOD RTE 1 while a change waits for EXEC, ACT RTE 1 once executed and RTE 1
    // before either.
    const QByteArray state = execPending_ ? "MOD " : routeActive_ ? "ACT " : "";
    title(state + "RTE 1", "1/2");
    // "ACT RTE 1" has 9 characters, so (cols-9)/2 is the title's own start and this rewrites its
    // first three letters in green; on 24 columns both start at 7.
    if (routeActive_ && !execPending_)
        screen_.put(0, (screen_.cols() - 9) / 2, "ACT", kLargeFont, kGreen);
    label(0, Side::Left, "ORIGIN");
    field(0, Side::Left, orBoxes(origin_, 4));
    label(0, Side::Right, "DEST");
    field(0, Side::Right, orBoxes(destination_, 4));
    label(1, Side::Left, "CO ROUTE");
    field(1, Side::Left, "----------");
    label(1, Side::Right, "FLT NO.");
    field(1, Side::Right, orDashes(flightNumber_, 8));
    field(5, Side::Left, "<RTE 2");
    if (!routeActive_ && !execPending_)
        field(5, Side::Right, "ACTIVATE>");
}

void DemoFmc::renderRoute2()
{
    title(routeActive_ ? "ACT RTE 1" : "RTE 1", "2/2");
    label(0, Side::Left, "VIA");
    label(0, Side::Right, "TO");
    // The DIRECT leg appears only once a destination has been entered.
    if (!destination_.isEmpty()) {
        field(0, Side::Left, "DIRECT", kCyan);
        // The destination turns magenta once the route is active and is cyan while only entered.
        field(0, Side::Right, destination_, routeActive_ ? kMagenta : kCyan);
    } else {
        field(0, Side::Left, "-----");
        field(0, Side::Right, "-----");
    }
    field(5, Side::Left, "<RTE 1");
}

} // namespace fmcsim
