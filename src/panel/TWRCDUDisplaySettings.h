#pragma once

#include <QObject>

// How the pilot has set the CDU up: screen brightness, the night bezel, the key click and
// whether a click on a screen line presses its line-select key. One process-wide object, kept
// in the application's QSettings and written through at once; panels follow its changed()
// signal, so a panel put up later (another aircraft type) looks the same.
class TWRCDUDisplaySettings : public QObject {
    Q_OBJECT

public:
    static constexpr double minimumBrightness = 0.2;
    static constexpr double brightnessStep = 0.05;

    // The one object, read from the settings on first use (main thread).
    static TWRCDUDisplaySettings *shared();

    // 0.2 (dimmest) to 1.0; anything else is brought into that range.
    double screenBrightness() const { return m_screenBrightness; }
    void setScreenBrightness(double brightness);
    // Steps up (positive) or down (negative) by brightnessStep each.
    void stepScreenBrightness(int steps);

    // Dims the bezel and its keys for a dark cockpit.
    bool night() const { return m_night; }
    void setNight(bool night);

    bool keyClick() const { return m_keyClick; }
    void setKeyClick(bool on);
    // 0.0 to 1.0.
    double keyClickVolume() const { return m_keyClickVolume; }
    void setKeyClickVolume(double volume);

    // A click on a screen line beside a line-select key presses that key.
    bool screenLineKeys() const { return m_screenLineKeys; }
    void setScreenLineKeys(bool on);

    // Reads every value again, as after a change of the settings' place (tests).
    void reload();

signals:
    void changed();

private:
    explicit TWRCDUDisplaySettings(QObject *parent);
    // Takes a new value, writes it through and tells the panels; a value already held changes
    // nothing.
    template<class Value> void change(Value &field, Value value, const QString &key);

    double m_screenBrightness = 1.0;
    bool m_night = false;
    bool m_keyClick = true;
    double m_keyClickVolume = 1.0;
    bool m_screenLineKeys = true;
};
