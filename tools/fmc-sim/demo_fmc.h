// A small demo FMC: IDENT, POS INIT and a two-page RTE, a scratchpad on the last row, line-select
// entries, the EXEC light for a pending route and the MSG light for an invalid entry.
#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

namespace fmcsim {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kGreen = 0x00FF00FF;
constexpr std::uint32_t kYellow = 0xFFFF00FF;
constexpr std::uint32_t kCyan = 0x00FFFFFF;
constexpr std::uint32_t kMagenta = 0xFF00FFFF;

constexpr std::uint8_t kLargeFont = 26;
constexpr std::uint8_t kSmallFont = 20;
constexpr char kDegree = '\xA1'; // the screen font's degree sign

constexpr std::uint32_t kLightMsg = 0x04; // upper right message light
constexpr std::uint32_t kLightExec = 0x10;

struct Cell {
    char chr = ' ';
    std::uint8_t size = kLargeFont;
    std::uint32_t colour = kWhite;
};

// The largest screen an aircraft panel has.
constexpr int kMaxRows = 16;
constexpr int kMaxCols = 30;

class Screen {
public:
    Screen(int rows, int cols);
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    const Cell &at(int row, int col) const { return cells_[row][col]; }
    // Writes from the column rightwards; what passes the last column is cut.
    void put(int row, int col, const QByteArray &text, std::uint8_t size = kLargeFont,
        std::uint32_t colour = kWhite);
    // Writes so that the text ends in the last column.
    void putRight(int row, const QByteArray &text, std::uint8_t size = kLargeFont,
        std::uint32_t colour = kWhite);
    QByteArray rowText(int row) const;

private:
    int rows_;
    int cols_;
    std::array<std::array<Cell, kMaxCols>, kMaxRows> cells_ {};
};

// Columns and rows of the aircraft panel that an FMC type code puts up.
struct ScreenSize {
    int rows;
    int cols;
};
ScreenSize screenSizeFor(std::uint32_t fmcType);

class DemoFmc {
public:
    explicit DemoFmc(ScreenSize size);

    // Takes the key code, the low byte of a key MID.
    void pressKey(std::uint8_t code);
    const Screen &screen() const { return screen_; }
    std::uint32_t lights() const;
    static QByteArray messageText(
        int light); // 0 to 3: upper left, lower left, upper right, lower right

private:
    enum class Page {
        Ident,
        PosInit,
        Route1,
        Route2
    };
    enum class Side {
        Left,
        Right
    };

    void render();
    void renderIdent();
    void renderPosInit();
    void renderRoute1();
    void renderRoute2();
    void title(const QByteArray &text, const QByteArray &pageNumber);
    void label(int line, Side side, const QByteArray &text);
    void field(int line, Side side, const QByteArray &text, std::uint32_t colour = kWhite);

    void lineSelect(int line, Side side);
    // Puts the scratchpad into a field when it passes the check; DELETE empties the field.
    void enter(QByteArray &field, bool (*valid)(const QByteArray &));
    void typeCharacter(char character);
    void clearKey();

    Screen screen_;
    Page page_ = Page::Ident;
    QByteArray scratchpad_;
    QByteArray message_; // shown on the scratchpad row until CLR
    bool deleting_ = false;
    QByteArray refAirport_;
    QByteArray gate_;
    QByteArray origin_;
    QByteArray destination_;
    QByteArray flightNumber_;
    bool routeActive_ = false;
    bool execPending_ = false;
};

} // namespace fmcsim
