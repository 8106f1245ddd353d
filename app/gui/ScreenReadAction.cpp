// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/ScreenReadAction.h"

#include "app/ScreenReadTexts.h"
#include "app/gui/HotkeyRules.h"
#include "app/gui/ScreenReadHotkey.h"
#include "ocr/gui/RegionPicker.h"

#include <exception>
#include <utility>

namespace ql::gui {
namespace {

ocr::gui::ScreenReadResult Failure(std::string message)
{
    ocr::gui::ScreenReadResult result;
    result.failure = std::move(message);
    return result;
}

}  // namespace

// settings_ is built from configFile_, not from the moved-from parameter; this works because
// configFile_ is declared before settings_ and so is already set when LoadScreenReadSettings runs.
ScreenReadAction::ScreenReadAction(std::string configFile, std::string bankPath, qt::DesktopAccess& desktop,
                                   QObject* parent)
    : QObject(parent),
      configFile_(std::move(configFile)),
      bankPath_(std::move(bankPath)),
      settings_(LoadScreenReadSettings(configFile_)),
      desktop_(&desktop)
{
    // A key the rules refuse (typed by hand into config.ini, or kept by an
    // older version) is not taken: it would take the key from every program.
    const HotkeyVerdict verdict = CheckHotkey(Hotkey());
    if (!HotkeyAllowed(verdict)) {
        // The refused keys are taken before settings_.hotkey is replaced, so the text names them;
        // fallback, read after the replacement, names the default.
        const QString keys = Hotkey().toString(QKeySequence::NativeText);
        settings_.hotkey = std::string(DefaultScreenReadHotkey);
        const QString fallback = Hotkey().toString(QKeySequence::NativeText);
        configHotkeyRefusal_ = QString::fromStdString(
            ConfigHotkeyRefusedText(HotkeyVerdictText(verdict, keys).toStdString(), fallback.toStdString()));
    }
    // hotkeyPressed_ is still empty here, so the disconnect in UseDesktop has nothing to undo;
    // hotkeyState_ records how grabbing the checked key went.
    UseDesktop(desktop);
}

ScreenReadAction::~ScreenReadAction() = default;

void ScreenReadAction::UseDesktop(qt::DesktopAccess& desktop)
{
    // Without this disconnect, the previous desktop's hotkey would still call Trigger.
    disconnect(hotkeyPressed_);
    desktop_ = &desktop;
    hotkeyPressed_ = connect(desktop_, &qt::DesktopAccess::hotkeyPressed, this, &ScreenReadAction::Trigger);
    hotkeyState_ = desktop_->SetHotkey(Hotkey());
}

QKeySequence ScreenReadAction::Hotkey() const
{
    // Keys are kept in PortableText, so config.ini is the same on every desktop; NativeText is
    // only for showing them.
    return QKeySequence::fromString(QString::fromStdString(settings_.hotkey), QKeySequence::PortableText);
}

qt::HotkeyResult ScreenReadAction::SetHotkey(const QKeySequence& keys)
{
    // The new keys are tried first and saved only when grabbed; on any other result the stored key
    // is asked for again, so the desktop is left holding the previous one.
    const auto result = desktop_->SetHotkey(keys);
    if (result == qt::HotkeyResult::Grabbed) {
        settings_.hotkey = keys.toString(QKeySequence::PortableText).toStdString();
        SaveScreenReadHotkey(configFile_, settings_.hotkey);
    } else {
        // Keep the one that worked.
        desktop_->SetHotkey(Hotkey());
    }
    return result;
}

void ScreenReadAction::Trigger()
{
    // Hotkey presses during a read, a pick or a pending grab are dropped, so grabs never overlap.
    if (Busy() || picking_ || Grabbing())
        return;
    if (!settings_.region) {
        PickRegion(true);
        return;
    }
    ReadRegion();
}

void ScreenReadAction::PickRegion(bool readAfter)
{
    if (picking_ || Grabbing())
        return;
    // The callback can come later (a portal); picking_ is only set once the picture arrives, while
    // Grabbing() covers the wait.
    desktop_->GrabRegion(QRect(), [this, readAfter](const QImage& screen) { ShowPicker(screen, readAfter); });
}

void ScreenReadAction::ShowPicker(const QImage& screen, bool readAfter)
{
    // A null picture means the grab failed; it is told through finished and picking_ stays false.
    if (screen.isNull()) {
        emit finished(Failure(std::string(ScreenGrabFailedText)));
        return;
    }
    // picking_ is set before the overlay starts, so Trigger, PickRegion and LookAtRegion hold off
    // until picked or cancelled clears it.
    picking_ = true;
    auto* picker = new ocr::gui::RegionPicker(screen);
    // picking_ is cleared first, so a failed save does not leave the action stuck; SetRegion may
    // throw while writing config.ini, which is reported through finished, and no read follows.
    connect(picker, &ocr::gui::RegionPicker::picked, this, [this, readAfter](const QRect& r) {
        picking_ = false;
        try {
            SetRegion({r.x(), r.y(), r.width(), r.height()});
        } catch (const std::exception& e) {
            emit finished(Failure(e.what()));
            return;
        }
        if (readAfter)
            ReadRegion();
    });
    // A cancel only clears the flag: no signal, no read.
    connect(picker, &ocr::gui::RegionPicker::cancelled, this, [this] { picking_ = false; });
    picker->Start();
    emit pickerShown();
}

void ScreenReadAction::SetRegion(const ScreenRegion& region)
{
    // The region is set in memory before the save, so if the save throws it is still used for this
    // session.
    settings_.region = region;
    SaveScreenRegion(configFile_, region);
}

void ScreenReadAction::ReadRegion()
{
    // The region must be set; Trigger checks this, and the picked callback has just set it.
    const ScreenRegion& r = *settings_.region;
    desktop_->GrabRegion(QRect(r.left, r.top, r.width, r.height), [this](const QImage& picture) { Read(picture); });
}

void ScreenReadAction::Read(const QImage& picture, bool watched)
{
    if (picture.isNull()) {
        const auto failure = Failure(std::string(ScreenGrabFailedText));
        if (watched)
            emit watchedFinished(failure);
        else
            emit finished(failure);
        return;
    }
    // The reader is made and connected once. Its finished is routed by watchedRead_, and
    // std::exchange resets the flag, so the next result defaults to the player's signal.
    if (!reader_) {
        reader_ = std::make_unique<ocr::gui::ScreenReader>(bankPath_);
        connect(reader_.get(), &ocr::gui::ScreenReader::finished, this,
                [this](const ocr::gui::ScreenReadResult& result) {
                    if (std::exchange(watchedRead_, false))
                        emit watchedFinished(result);
                    else
                        emit finished(result);
                });
    }
    // When the reader does not take the picture, nothing is emitted and watchedRead_ keeps its
    // value.
    if (!reader_->Read(picture))
        return;
    // The flag is set only after Read has started, so the lambda above relies on finished arriving
    // after Read returns.
    watchedRead_ = watched;
    if (!watched)
        emit started();
}

void ScreenReadAction::SetWatch(bool on)
{
    settings_.watch = on;
    SaveScreenReadWatch(configFile_, on);
}

bool ScreenReadAction::LookAtRegion(const qt::DesktopAccess::PictureUse& use)
{
    // In each refused case use is never called, so the caller must schedule its next look itself.
    if (!settings_.region || picking_ || !desktop_->GrabsUnseen())
        return false;
    const ScreenRegion& r = *settings_.region;
    desktop_->GrabRegion(QRect(r.left, r.top, r.width, r.height), use);
    return true;
}

void ScreenReadAction::ReadLook(const QImage& picture)
{
    // A look that arrives while a read is running is dropped, not queued.
    if (!Busy())
        Read(picture, true);
}

}  // namespace ql::gui
