// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/ScreenWatch.h"

#include "app/gui/ScreenReadAction.h"

#include <QImage>

#include <utility>

namespace ql::gui {
namespace {

// With no hits the first question is empty, so a miss is keyed by the recognised text and the
// failure alone.
std::string KeyOf(const ocr::gui::ScreenReadResult& result)
{
    // The question part only: a panel's countdown, even misread, is no new question.
    return WatchAnswerKey(result.hits.empty() ? std::string() : result.hits.front().question, result.question,
                          result.failure);
}

}  // namespace

ScreenWatch::ScreenWatch(ScreenReadAction& action, std::function<bool()> mayLook, QObject* parent)
    : QObject(parent), action_(action), mayLook_(std::move(mayLook))
{
    // Single shot: each look schedules the next one itself, so slow looks cannot pile up.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ScreenWatch::Look);
    // Watched reads go through NewAnswer. Player reads, and the failures sent through finished,
    // are only recorded as shown, so a watched read of the same question is not shown again.
    connect(&action_, &ScreenReadAction::watchedFinished, this, &ScreenWatch::WatchedRead);
    connect(&action_, &ScreenReadAction::finished, this, &ScreenWatch::PlayerRead);
}

void ScreenWatch::SetOn(bool on)
{
    on_ = on;
    if (!on) {
        timer_.stop();
        return;
    }
    // Restart makes the first look count as a change; Next(0) runs it from the event loop at once.
    rules_.Restart();
    Next(0);
}

void ScreenWatch::Next(int ms)
{
    // Once off, nothing is rescheduled, even by a look that was already under way.
    if (on_)
        timer_.start(ms);
}

void ScreenWatch::Look()
{
    // While the caller forbids looking, the watch keeps polling at the normal interval.
    if (!mayLook_()) {
        Next(WatchLookMs);
        return;
    }
    // The picture is handed over at once: the action only looks where the
    // desktop grabs unseen.
    WatchStep step = WatchStep::Wait;
    const bool looked = action_.LookAtRegion([&](const QImage& picture) {
        ++looks_;
        // PrintOf is given RGB888 bytes together with the picture's row stride; other formats are
        // converted first.
        const QImage rgb =
            picture.format() == QImage::Format_RGB888 ? picture : picture.convertToFormat(QImage::Format_RGB888);
        step = rules_.Look(PrintOf(rgb.constBits(), rgb.width(), rgb.height(), static_cast<size_t>(rgb.bytesPerLine())),
                           action_.Busy());
        if (step == WatchStep::Read) {
            ++reads_;
            action_.ReadLook(rgb);
        }
    });
    // Only a look that returned LookSoon is followed by the shorter still-check; a declined look
    // waits the normal interval.
    Next(looked && step == WatchStep::LookSoon ? WatchStillCheckMs : WatchLookMs);
}

void ScreenWatch::WatchedRead(const ocr::gui::ScreenReadResult& result)
{
    if (rules_.NewAnswer(KeyOf(result)))
        emit answered(result);
}

void ScreenWatch::PlayerRead(const ocr::gui::ScreenReadResult& result) { rules_.Shown(KeyOf(result)); }

}  // namespace ql::gui
