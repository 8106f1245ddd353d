// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/gui/ScreenReader.h"

#include "ocr/BankQuestionTexts.h"
#include "ocr/PanelText.h"
#include "ocr/gui/QtPicture.h"
#include "platform/TickCount.h"
#include "questionbank/BankDatabase.h"

#include <sys/stat.h>

#include <exception>
#include <memory>
#include <optional>

namespace ql::ocr::gui {

// Everything here runs on the reader's thread.
class ScreenReaderWorker : public QObject {
    Q_OBJECT

public:
    // The worker is built on the GUI thread; ScreenReader then moves it to its own thread.
    explicit ScreenReaderWorker(std::string bankPath) : bankPath_(std::move(bankPath)) { }

public slots:
    // Called through a queued invoke, so it runs on the reader's thread. done is emitted whether
    // or not an exception was thrown, which always clears ScreenReader's busy flag.
    void Work(const QImage& picture)
    {
        const std::uint32_t start = TickCount();
        ScreenReadResult result;
        try {
            // The first call loads the model through recognizer_; a failure arrives as
            // RecognizerError and lands in failure.
            const Reading reading = RecognizeQuestion(GrayImageOf(picture), recognizer_);
            result.recognized = reading.text;
            result.question = ReadPanelText(result.recognized).question;
            // The bank's texts are read, or reread, only when the recognized text is worth
            // matching.
            if (IsReadable(result.recognized)) {
                const QuestionTexts& texts = Texts();
                result.hits = FindQuestions(reading, texts, *bank_);
            }
        } catch (const std::exception& e) {
            result.failure = e.what();
        }
        // The subtraction is unsigned 32-bit, so the difference stays right even when the tick
        // count wraps between the two reads.
        result.elapsedMs = TickCount() - start;
        emit done(result);
    }

signals:
    void done(const ql::ocr::gui::ScreenReadResult& result);

private:
    // The bank file as last read: a change of either means another program
    // (or the import) wrote it.
    struct FileStamp {
        off_t size = 0;
        timespec modified{};
        bool operator==(const FileStamp& o) const
        {
            return size == o.size && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
        }
    };

    std::optional<FileStamp> StampOf() const
    {
        struct stat st { };
        // When stat fails, Texts sees no stamp and rebuilds the texts on every read.
        if (stat(bankPath_.c_str(), &st) != 0)
            return std::nullopt;
        return FileStamp{st.st_size, st.st_mtim};
    }

    const QuestionTexts& Texts()
    {
        const auto stamp = StampOf();
        // The texts are rebuilt when none exist yet, when the file cannot be stat'ed, or when its
        // size or modification time changed. The bank connection is opened once and kept.
        if (!texts_ || !stamp || stamp != stamp_) {
            // Resetting first means that if OpenBank or the constructor throws, texts_ stays null
            // and the next read tries again.
            texts_.reset();
            if (!bank_)
                bank_ = OpenBank(bankPath_);
            texts_ = std::make_unique<BankQuestionTexts>(*bank_);
            stamp_ = stamp;
        }
        return *texts_;
    }

    const std::string bankPath_;
    TextRecognizer recognizer_;
    std::unique_ptr<TMkSqlite> bank_;
    std::unique_ptr<BankQuestionTexts> texts_;
    std::optional<FileStamp> stamp_;
};

ScreenReader::ScreenReader(std::string bankPath, QObject* parent) : QObject(parent)
{
    // The result type must be registered before done can carry it across threads in a queued
    // signal.
    qRegisterMetaType<ScreenReadResult>();
    thread_.setObjectName("ScreenReader");
    worker_ = new ScreenReaderWorker(std::move(bankPath));
    worker_->moveToThread(&thread_);
    // The worker is deleted on its own thread, once that thread's event loop has stopped.
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    // With this as the context object, the lambda runs on this object's thread. busy_ is cleared
    // before finished, so a slot may start the next Read at once.
    connect(worker_, &ScreenReaderWorker::done, this, [this](const ScreenReadResult& result) {
        busy_ = false;
        emit finished(result);
    });
}

ScreenReader::~ScreenReader()
{
    // A thread that was never started has no event loop to run deleteLater, so the worker is
    // deleted here.
    if (!thread_.isRunning()) {
        delete worker_;
        return;
    }
    thread_.quit();  // a read under way ends first; finished then deletes the worker
    thread_.wait();
}

bool ScreenReader::Read(const QImage& picture)
{
    // busy_ is only read and written on this object's thread, so no lock is needed.
    if (busy_)
        return false;
    busy_ = true;
    if (!thread_.isRunning())
        thread_.start();
    // Work is invoked by name, so it must stay a slot. The queued call stores the picture, keeping
    // it alive until the worker runs.
    QMetaObject::invokeMethod(worker_, "Work", Qt::QueuedConnection, Q_ARG(QImage, picture));
    return true;
}

}  // namespace ql::ocr::gui

#include "ScreenReader.moc"
