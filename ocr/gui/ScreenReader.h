// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads pictures of the question off the GUI thread. The recognition model
// is loaded by the first read, on the worker thread, and kept; the bank's
// questions are read through the worker's own connection and read again
// when the bank file changes.

#include "ocr/OcrLookup.h"

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>

#include <cstdint>
#include <string>
#include <vector>

namespace ql::ocr::gui {

struct ScreenReadResult {
    std::string recognized;    // UTF-8 as Tesseract read it (RecognizeQuestion); empty when nothing was read
    std::string question;      // UTF-8, the question part of it: not a panel's header (its countdown) and options
    std::vector<OcrHit> hits;  // best first; empty when nothing matched well enough
    std::string failure;       // UTF-8; set when the model or the bank could not be used
    std::uint32_t elapsedMs = 0;
};

class ScreenReaderWorker;

class ScreenReader : public QObject {
    Q_OBJECT

public:
    explicit ScreenReader(std::string bankPath, QObject* parent = nullptr);
    ~ScreenReader() override;

    // Starts reading the picture; finished follows on this object's thread.
    // False (and nothing happens) while a read is still under way.
    bool Read(const QImage& picture);
    bool Busy() const { return busy_; }

signals:
    void finished(const ql::ocr::gui::ScreenReadResult& result);

private:
    QThread thread_;
    ScreenReaderWorker* worker_ = nullptr;  // lives on thread_
    bool busy_ = false;
};

}  // namespace ql::ocr::gui

Q_DECLARE_METATYPE(ql::ocr::gui::ScreenReadResult)
