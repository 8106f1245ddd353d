#pragma once

// Maps or makes the question bank's column cache (questionbank/ColumnCache.h)
// away from the GUI thread: reading a million rows takes about a second,
// which the window must not freeze for. The loader reads through a connection
// of its own; the window keeps searching through the engine until the
// columns arrive on the GUI thread.

#include "questionbank/ColumnCache.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ql::gui {

class ColumnLoader : public QObject {
    Q_OBJECT

public:
    using Delivery = std::function<void(std::shared_ptr<const CachedColumns>)>;

    // deliver runs on the GUI thread with the columns, or with nothing when the
    // bank has none (too small, an order only the engine knows, a failure).
    ColumnLoader(std::string bankPath, Delivery deliver, QObject* parent = nullptr);
    // Stops a load under way and waits for it.
    ~ColumnLoader() override;

    // Starts a load unless one is under way or the bank is too small to
    // need columns.
    void Start();
    bool Running() const { return running_; }

private:
    void Join();

    const std::string bankPath_;
    Delivery deliver_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
};

}  // namespace ql::gui
