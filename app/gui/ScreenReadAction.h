// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's "识别屏幕题目": the region of the screen the game shows its
// question in (picked once on an overlay, kept in config.ini), the grab of
// that region, the recognition on a worker thread, and the desktop-wide
// hotkey that starts it. The screen and the key come from the desktop
// (platform/qt/DesktopAccess.h): on Wayland its portal answers later.

#include "app/ScreenReadSettings.h"
#include "ocr/gui/ScreenReader.h"
#include "platform/qt/DesktopAccess.h"

#include <QImage>
#include <QKeySequence>
#include <QMetaObject>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace ql::gui {

class ScreenReadAction : public QObject {
    Q_OBJECT

public:
    // Reads config.ini's section and takes the hotkey it names from desktop,
    // which must outlive the action or be replaced first (UseDesktop).
    ScreenReadAction(std::string configFile, std::string bankPath, qt::DesktopAccess& desktop,
                     QObject* parent = nullptr);
    ~ScreenReadAction() override;

    // Grabs the region and reads it; without a region the player picks one
    // first. Nothing while a read is under way.
    void Trigger();
    // Shows the region picker; with readAfter the picked region is read at once.
    void PickRegion(bool readAfter);
    // Keeps the region to read, in config.ini too; throws IniWriteError.
    void SetRegion(const ScreenRegion& region);

    // Takes a new hotkey and keeps it in config.ini when it could be taken
    // (or is empty: no hotkey).
    qt::HotkeyResult SetHotkey(const QKeySequence& keys);
    QKeySequence Hotkey() const;
    // How taking the hotkey of config.ini went at start.
    qt::HotkeyResult HotkeyState() const { return hotkeyState_; }
    // Why config.ini's hotkey was refused and the default taken instead;
    // empty when it was not.
    const QString& ConfigHotkeyRefusal() const { return configHotkeyRefusal_; }

    const ScreenReadSettings& Settings() const { return settings_; }
    // Turns watching on or off and keeps that in config.ini; throws IniWriteError.
    void SetWatch(bool on);

    // For watching: hands use the picture of the region now, unless there is
    // no region, the player is picking one, or the desktop cannot grab
    // unseen (false then, and use is not called).
    bool LookAtRegion(const qt::DesktopAccess::PictureUse& use);
    // Reads a picture looked at; watchedFinished follows, not finished, and
    // no started. Nothing while a read is under way.
    void ReadLook(const QImage& picture);
    qt::DesktopAccess& Desktop() const { return *desktop_; }
    bool Busy() const { return reader_ && reader_->Busy(); }

    // Takes the screen and the hotkey from another desktop from now on (the
    // window's, when tests replace it), taking the hotkey there again.
    void UseDesktop(qt::DesktopAccess& desktop);

signals:
    void started();  // the region was grabbed; recognition runs
    void finished(const ql::ocr::gui::ScreenReadResult& result);
    void watchedFinished(const ql::ocr::gui::ScreenReadResult& result);  // of ReadLook
    void pickerShown();  // tests find the overlay by its object name then

private:
    void ReadRegion();
    // Starts reading picture; watched: for ReadLook.
    void Read(const QImage& picture, bool watched = false);
    void ShowPicker(const QImage& screen, bool readAfter);
    bool Grabbing() const { return desktop_->Grabbing(); }

    const std::string configFile_;
    const std::string bankPath_;
    ScreenReadSettings settings_;
    qt::DesktopAccess* desktop_;
    QMetaObject::Connection hotkeyPressed_;
    qt::HotkeyResult hotkeyState_ = qt::HotkeyResult::Unavailable;
    QString configHotkeyRefusal_;
    std::unique_ptr<ocr::gui::ScreenReader> reader_;  // made on first use
    bool picking_ = false;
    bool watchedRead_ = false;  // the read under way is ReadLook's
};

}  // namespace ql::gui
