// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// 工具 > 自动识别: while on, the region of the question is looked at about
// three times a second and read once it has changed and then stayed still,
// and a read is shown only when it found another question than the last one
// shown. No look while the window is hidden or the player is typing (the
// caller tells), nor where the desktop cannot grab unseen (the portal).
// The rules are app/ScreenWatch.h; this unit takes the looks.

#include "app/ScreenWatch.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace ql::ocr::gui {
struct ScreenReadResult;
}

namespace ql::gui {

class ScreenReadAction;

class ScreenWatch : public QObject {
    Q_OBJECT

public:
    // mayLook: whether the window may look now (shown, the player not typing).
    ScreenWatch(ScreenReadAction& action, std::function<bool()> mayLook, QObject* parent = nullptr);

    // Starts or stops looking; a start treats the first look as a change.
    void SetOn(bool on);
    bool On() const { return on_; }

    // Looks taken and reads started since the watch was made (tests, benchmarks).
    int Looks() const { return looks_; }
    int Reads() const { return reads_; }

signals:
    // A watched read found another question (or none after one): show it.
    void answered(const ql::ocr::gui::ScreenReadResult& result);

private:
    void Look();
    void Next(int ms);
    void WatchedRead(const ocr::gui::ScreenReadResult& result);
    void PlayerRead(const ocr::gui::ScreenReadResult& result);

    ScreenReadAction& action_;
    std::function<bool()> mayLook_;
    ScreenWatchRules rules_;
    QTimer timer_;
    bool on_ = false;
    int looks_ = 0;
    int reads_ = 0;
};

}  // namespace ql::gui
