/*
 * Turns a screen page of HTML-like text into screen cells. twrcdu_html_page_document escapes and
 * re-encodes the page and wraps it in an html element; TWXMLNode parses the result; each direct
 * child div whose id names a cell on the screen sets that cell's character, colour and font size.
 * The screen is cleared before the parse result is checked. Style text is lowered to ASCII before
 * searching, and computed colours are packed with full alpha.
 */
#include "controller/TWRCDUHTMLPage.h"

#include "panel/TWRCDUCellColour.h"
#include "panel/TWRCDUScreen.h"
#include "xml/TWXMLNode.h"

#include <QString>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

namespace {

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only the all-lower and all-upper spellings are tried, so a mixed-case name such as "Id" is not
// found.
TWXMLNode::Ptr attributeOf(const TWXMLNode &node, QStringView lower, QStringView upper)
{
    TWXMLNode::Ptr attribute = node.attributeForName(lower);
    return attribute ? attribute : node.attributeForName(upper);
}

struct Cell {
    uint8_t row;
    uint8_t col;
};

// "R" row "C" column, two digits each, letters in either case.
std::optional<Cell> cellOfId(const QString &id)
{
    // Exactly six characters. Example: "r03c12" gives row 3, column 12.
    if (id.size() != 6)
        return std::nullopt;
    char c[6];
    for (int i = 0; i < 6; ++i) {
        // Non-ASCII characters are refused before narrowing, so no wide character can pass as a
        // letter or digit.
        if (id[i].unicode() > 0x7F)
            return std::nullopt;
        c[i] = static_cast<char>(id[i].unicode());
    }
    if ((c[0] != 'R' && c[0] != 'r') || (c[3] != 'C' && c[3] != 'c'))
        return std::nullopt;
    if (!isAsciiDigit(c[1]) || !isAsciiDigit(c[2]) || !isAsciiDigit(c[4]) || !isAsciiDigit(c[5]))
        return std::nullopt;
    return Cell {static_cast<uint8_t>((c[1] - '0') * 10 + (c[2] - '0')),
        static_cast<uint8_t>((c[4] - '0') * 10 + (c[5] - '0'))};
}

uint32_t packedColour(int red, int green, int blue)
{
    return twrcdu_pack_cell_colour(uint8_t(red), uint8_t(green), uint8_t(blue), 0xFF);
}

bool isComponent(int value)
{
    return value >= 0 && value <= 255;
}

// Reads a number the way atoi does (leading blanks, a sign, digits, anything after ignored),
// without its overflow: a value past any component is just too large.
int leadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    int sign = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        sign = text[i++] == '-' ? -1 : 1;
    int value = 0;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1000);
    return sign * value;
}

// "rgb(" and three fields up to the end, each read as a number from 0 to 255.
std::optional<uint32_t> rgbColour(std::string_view text)
{
    if (text.size() < 5 || text.substr(0, 4) != "rgb(")
        return std::nullopt;
    std::string_view rest = text.substr(4);
    int components[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = rest.find(',');
        const bool last = i == 2;
        // Exactly two commas: the first two fields must end at one, and the last runs to the end
        // of the word, so its ")" is skipped by leadingInteger. Example: "rgb(10, 20,30)" gives
        // fields "10", " 20" and "30)", read as 10, 20 and 30.
        if (last != (comma == std::string_view::npos))
            return std::nullopt;
        const std::string_view field = rest.substr(0, comma);
        if (field.empty() || !isComponent(components[i] = leadingInteger(field)))
            return std::nullopt;
        if (!last)
            rest.remove_prefix(comma + 1);
    }
    return packedColour(components[0], components[1], components[2]);
}

int hexValue(char c)
{
    if (isAsciiDigit(c))
        return c - '0';
    if (isAsciiLetter(c))
        return (c | 0x20) - 'a' + 10;
    return 0;
}

// "#" and six characters read as three pairs; any letter counts past "f", anything else as 0.
std::optional<uint32_t> hexColour(std::string_view text)
{
    if (text.size() < 8)
        return std::nullopt;
    int components[3];
    for (int i = 0; i < 3; ++i) {
        // Letters past "f" give digit values above 15. Example: "#00ff00;" gives 0, 255, 0, while
        // "gg" gives 16*16+16 = 272 and fails the range check.
        components[i] = 16 * hexValue(text[1 + 2 * i]) + hexValue(text[2 + 2 * i]);
        if (!isComponent(components[i]))
            return std::nullopt;
    }
    return packedColour(components[0], components[1], components[2]);
}

// The first "color:" of a lower-case style: a name or rgb() closed by ";", or a #hex colour.
std::optional<uint32_t> colourOfStyle(std::string_view style)
{
    const std::size_t found = style.find("color:");
    if (found == std::string_view::npos)
        return std::nullopt;
    const std::string_view p = style.substr(found + 6);
    if (p.empty())
        return std::nullopt;
    // A name or rgb() must be closed by ";", and anything else that starts with a letter is tried
    // as rgb().
    if (isAsciiLetter(p.front())) {
        const std::size_t semicolon = p.find(';');
        if (semicolon == std::string_view::npos)
            return std::nullopt;
        const std::string_view word = p.substr(0, semicolon);
        if (word == "yellow")
            return 0xFFFF00FF;
        if (word == "green")
            return 0x00FF00FF;
        return rgbColour(word);
    }
    if (p.front() == '#')
        return hexColour(p);
    return std::nullopt;
}

// "font-size:" and one or two digits of pixels: 23px is the normal size code, 26.
std::optional<uint8_t> fontSizeOfStyle(std::string_view style)
{
    const std::size_t found = style.find("font-size:");
    if (found == std::string_view::npos)
        return std::nullopt;
    const std::string_view q = style.substr(found + 10);
    std::size_t digits = 0;
    int pixels = 0;
    // At most two digits are read, and at least three bytes must follow them, the first two being
    // "px". Example: "23px;" gives 23 + 3 = 26.
    while (digits < 2 && digits < q.size() && isAsciiDigit(q[digits]))
        pixels = pixels * 10 + (q[digits++] - '0');
    if (pixels == 0 || q.size() - digits < 3)
        return std::nullopt;
    if ((q[digits] | 0x20) != 'p' || (q[digits + 1] | 0x20) != 'x')
        return std::nullopt;
    return static_cast<uint8_t>(pixels + 3);
}

// The style in lower case, or none when it holds anything but ASCII once lowered.
std::optional<QByteArray> asciiStyle(const QString &style)
{
    const auto isAscii = [](QStringView text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    // For ASCII text, lowering A to Z by hand matches the ASCII lowering, and toLatin1 keeps every
    // byte.
    if (isAscii(style)) {
        QByteArray lower = style.toLatin1();
        for (char &c : lower) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c | 0x20);
        }
        return lower;
    }
    // A few non-ASCII letters lower to ASCII ones.
    const QString lower = style.toLower();
    if (!isAscii(lower))
        return std::nullopt;
    return lower.toLatin1();
}

void applyDiv(const TWXMLNode &div, TWRCDUScreen &screen)
{
    const TWXMLNode::Ptr idNode = attributeOf(div, u"id", u"ID");
    const std::optional<Cell> cell = idNode ? cellOfId(idNode->stringValue()) : std::nullopt;
    // The id must parse and fall inside the screen's rows and columns; otherwise the div changes
    // nothing.
    if (!cell || cell->row >= screen.numberOfRows() || cell->col >= screen.numberOfCols())
        return;

    const std::optional<QString> &text = div.value();
    // Only a single character with a code of 0xFF or below is written; any other text leaves the
    // cell as cleared.
    if (text && text->size() == 1 && text->front().unicode() <= 0xFF)
        screen.setCharacter(static_cast<char>(text->front().unicode()), cell->row, cell->col);

    const TWXMLNode::Ptr styleNode = attributeOf(div, u"style", u"STYLE");
    const std::optional<QByteArray> styleText
        = styleNode ? asciiStyle(styleNode->stringValue()) : std::nullopt;
    if (!styleText)
        return;
    const std::string_view declarations(styleText->constData(), styleText->size());
    // Colour and size are found separately, so a style can set either one, both or neither.
    if (const std::optional<uint32_t> colour = colourOfStyle(declarations))
        screen.setFontColour(*colour, cell->row, cell->col);
    if (const std::optional<uint8_t> size = fontSizeOfStyle(declarations))
        screen.setFontSize(*size, cell->row, cell->col);
}

} // namespace

// One pass does what replacing each text in turn would: no text overlaps another and none
// appears in what replaces another.
QByteArray twrcdu_html_page_document(const QByteArray &page)
{
    struct Replacement {
        std::string_view text;
        std::string_view by;
    };
    static constexpr Replacement replacements[] = {
        {"<<", "&lt;<"},
        {">>", ">&gt;"},
        {"&#9744;", "_"}, // the ballot box
        {"&deg;", "\xC2\xA1"}, // 0xA1: the screen's Mac OS Roman degree sign
        {"&nbsp;", " "},
        {"\r;", ""},
    };
    static constexpr std::string_view open = "<html>\n", close = "</html>";

    QByteArray document;
    // The extra quarter leaves room for growth from the two-byte re-encoding and the replacements.
    document.reserve(open.size() + page.size() + page.size() / 4 + close.size());
    document.append(open.data(), qsizetype(open.size()));
    const std::string_view text(page.constData(), std::size_t(page.size()));
    std::size_t plain = 0; // start of the bytes not yet written
    const auto writePlain
        = [&](std::size_t end) { document.append(text.data() + plain, qsizetype(end - plain)); };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        // Only these four bytes can start a replacement, so every other byte skips the search.
        if (c == '<' || c == '>' || c == '&' || c == '\r') {
            const std::string_view rest = text.substr(i);
            const auto found = std::find_if(std::begin(replacements), std::end(replacements),
                [&](const Replacement &r) { return rest.starts_with(r.text); });
            if (found != std::end(replacements)) {
                writePlain(i);
                document.append(found->by.data(), qsizetype(found->by.size()));
                i += found->text.size();
                plain = i;
                continue;
            }
        } else if (byte >= 0x80) {
            writePlain(i);
            const char utf8[]
                = {static_cast<char>(0xC0 | byte >> 6), static_cast<char>(0x80 | (byte & 0x3F))};
            document.append(utf8, 2);
            // The original byte is skipped, so writePlain never copies it again.
            plain = i + 1;
        }
        ++i;
    }
    // Writes the bytes after the last replacement or re-encoded byte.
    writePlain(text.size());
    document.append(close.data(), qsizetype(close.size()));
    return document;
}

bool twrcdu_apply_html_page(const QByteArray &page, TWRCDUScreen &screen)
{
    const TWXMLNode::Ptr root = TWXMLNode::xmlTreeFromData(twrcdu_html_page_document(page));
    // Clearing comes before the null check, so a page that fails to parse leaves a blank screen
    // and returns false.
    screen.clearScreen();
    if (!root)
        return false;
    for (const TWXMLNode::Ptr &child : root->children()) {
        // Only direct children of the root are looked at, and "div" is matched in any case.
        if (child->name().compare(QLatin1String("div"), Qt::CaseInsensitive) == 0)
            applyDiv(*child, screen);
    }
    return true;
}
