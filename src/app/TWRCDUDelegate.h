#pragma once

#include "app/TWAPPDelegate.h"

#include <QString>

// Remote CDU's start-up: the window at three quarters of the CDU's size, the screen fonts and
// the main controller as the root.
class TWRCDUDelegate : public TWAPPDelegate {
    Q_OBJECT

public:
    void applicationDidFinishLaunching() override;
    // Where the active target's datagrams are recorded; empty records nothing.
    void setRecordingPath(const QString &path) { m_recordingPath = path; }

protected:
    std::unique_ptr<UIViewController> makeRootViewController() override;

private:
    QString m_recordingPath;
};
