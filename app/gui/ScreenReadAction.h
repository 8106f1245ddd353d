#pragma once

// The window's "识别屏幕题目": the region of the screen the game shows its
// question in (picked once on an overlay, kept in config.ini), the grab of
// that region, the recognition on a worker thread, and the desktop-wide
// hotkey that starts it. On Wayland the screen comes from the desktop
// portal, which answers later.

#include "app/ScreenReadSettings.h"
#include "ocr/gui/ScreenReader.h"
#include "platform/qt/GlobalHotkey.h"

#include <QImage>
#include <QKeySequence>
#include <QObject>
#include <QRect>

#include <functional>
#include <memory>
#include <string>

class QDBusConnection;

namespace ql::qt {
class PortalScreenshot;
}

namespace ql::gui {

class ScreenReadAction : public QObject {
    Q_OBJECT

public:
    // Reads config.ini's section and takes the hotkey it names.
    ScreenReadAction(std::string configFile, std::string bankPath, QObject* parent = nullptr);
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
    qt::GlobalHotkey::GrabResult SetHotkey(const QKeySequence& keys);
    QKeySequence Hotkey() const;
    // How taking the hotkey of config.ini went at start.
    qt::GlobalHotkey::GrabResult HotkeyState() const { return hotkeyState_; }
    qt::GlobalHotkey& HotkeyGrab() { return hotkey_; }

    const ScreenReadSettings& Settings() const { return settings_; }
    bool Busy() const { return reader_ && reader_->Busy(); }

    // Replaces the screen grab (tests of the window on the offscreen platform).
    using GrabFunction = std::function<QImage(const QRect& region)>;
    void SetGrab(GrabFunction grab) { grab_ = std::move(grab); }
    // Takes the screen through the desktop portal on bus, as on Wayland
    // (tests, with a portal of their own on a private bus).
    void UsePortalScreenshot(const QDBusConnection& bus);

signals:
    void started();  // the region was grabbed; recognition runs
    void finished(const ql::ocr::gui::ScreenReadResult& result);
    void pickerShown();  // tests find the overlay by its object name then

private:
    void ReadRegion();
    void Read(const QImage& picture);
    void ShowPicker(const QImage& screen, bool readAfter);
    // Hands use the grab of region (whole screen for a null one), null when
    // it failed; through the portal later, and not at all when the player
    // cancelled there.
    void GrabThen(const QRect& region, std::function<void(const QImage&)> use);
    bool Grabbing() const;

    const std::string configFile_;
    const std::string bankPath_;
    ScreenReadSettings settings_;
    qt::GlobalHotkey hotkey_;
    qt::GlobalHotkey::GrabResult hotkeyState_ = qt::GlobalHotkey::GrabResult::Unavailable;
    std::unique_ptr<ocr::gui::ScreenReader> reader_;  // made on first use
    GrabFunction grab_;
    std::unique_ptr<qt::PortalScreenshot> portal_;  // Wayland only
    QRect portalRegion_;                             // what the awaited picture is cut to
    std::function<void(const QImage&)> afterGrab_;   // what the awaited picture is for
    bool picking_ = false;
};

}  // namespace ql::gui
