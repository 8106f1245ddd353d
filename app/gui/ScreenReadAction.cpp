#include "app/gui/ScreenReadAction.h"

#include "app/ScreenReadTexts.h"
#include "ocr/gui/RegionPicker.h"
#include "platform/qt/PortalHotkey.h"
#include "platform/qt/PortalScreenshot.h"
#include "platform/qt/ScreenGrab.h"

#include <QDBusConnection>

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

ScreenReadAction::ScreenReadAction(std::string configFile, std::string bankPath, QObject* parent)
    : QObject(parent),
      configFile_(std::move(configFile)),
      bankPath_(std::move(bankPath)),
      settings_(LoadScreenReadSettings(configFile_)),
      grab_(&qt::GrabScreenRegion)
{
    connect(&hotkey_, &qt::GlobalHotkey::activated, this, &ScreenReadAction::Trigger);
    hotkeyState_ = hotkey_.Grab(Hotkey());
    if (hotkeyState_ == qt::GlobalHotkey::GrabResult::Unavailable && qt::PortalHotkey::Available()) {
        // Wayland: only the desktop may bind keys; it is asked through its portal.
        auto* portal = new qt::PortalHotkey(this);
        connect(portal, &qt::PortalHotkey::activated, this, &ScreenReadAction::Trigger);
        portal->Bind(QString::fromUtf8(ReadScreenCaption.data(), static_cast<qsizetype>(ReadScreenCaption.size())),
                     Hotkey());
    }
    if (qt::PortalScreenshot::OnWayland())
        UsePortalScreenshot(QDBusConnection::sessionBus());
}

ScreenReadAction::~ScreenReadAction() = default;

QKeySequence ScreenReadAction::Hotkey() const
{
    return QKeySequence::fromString(QString::fromStdString(settings_.hotkey), QKeySequence::PortableText);
}

qt::GlobalHotkey::GrabResult ScreenReadAction::SetHotkey(const QKeySequence& keys)
{
    const auto result = hotkey_.Grab(keys);
    if (result == qt::GlobalHotkey::GrabResult::Grabbed) {
        settings_.hotkey = keys.toString(QKeySequence::PortableText).toStdString();
        SaveScreenReadHotkey(configFile_, settings_.hotkey);
    } else {
        // Keep the one that worked.
        hotkey_.Grab(Hotkey());
    }
    return result;
}

void ScreenReadAction::Trigger()
{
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
    GrabThen(QRect(), [this, readAfter](const QImage& screen) { ShowPicker(screen, readAfter); });
}

void ScreenReadAction::ShowPicker(const QImage& screen, bool readAfter)
{
    if (screen.isNull()) {
        emit finished(Failure(std::string(ScreenGrabFailedText)));
        return;
    }
    picking_ = true;
    auto* picker = new ocr::gui::RegionPicker(screen);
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
    connect(picker, &ocr::gui::RegionPicker::cancelled, this, [this] { picking_ = false; });
    picker->Start();
    emit pickerShown();
}

void ScreenReadAction::SetRegion(const ScreenRegion& region)
{
    settings_.region = region;
    SaveScreenRegion(configFile_, region);
}

void ScreenReadAction::ReadRegion()
{
    const ScreenRegion& r = *settings_.region;
    GrabThen(QRect(r.left, r.top, r.width, r.height), [this](const QImage& picture) { Read(picture); });
}

void ScreenReadAction::Read(const QImage& picture)
{
    if (picture.isNull()) {
        emit finished(Failure(std::string(ScreenGrabFailedText)));
        return;
    }
    if (!reader_) {
        reader_ = std::make_unique<ocr::gui::ScreenReader>(bankPath_);
        connect(reader_.get(), &ocr::gui::ScreenReader::finished, this, &ScreenReadAction::finished);
    }
    if (reader_->Read(picture))
        emit started();
}

void ScreenReadAction::UsePortalScreenshot(const QDBusConnection& bus)
{
    portal_ = std::make_unique<qt::PortalScreenshot>(bus);
    const auto hand = [this](const QImage& picture) {
        if (auto use = std::exchange(afterGrab_, {}))
            use(picture);
    };
    connect(portal_.get(), &qt::PortalScreenshot::taken, this,
            [this, hand](const QImage& screen) { hand(qt::CropScreenPicture(screen, portalRegion_)); });
    connect(portal_.get(), &qt::PortalScreenshot::failed, this, [hand] { hand(QImage()); });
    connect(portal_.get(), &qt::PortalScreenshot::cancelled, this, [this] { afterGrab_ = {}; });
}

bool ScreenReadAction::Grabbing() const { return portal_ && portal_->Pending(); }

void ScreenReadAction::GrabThen(const QRect& region, std::function<void(const QImage&)> use)
{
    if (!portal_) {
        use(grab_(region));
        return;
    }
    portalRegion_ = region;
    afterGrab_ = std::move(use);
    portal_->Take();
}

}  // namespace ql::gui
