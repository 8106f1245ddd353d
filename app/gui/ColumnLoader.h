// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Brings the question bank's column cache (questionbank/ColumnCache.h) up to
// date away from the GUI thread: mapping it costs nothing, but after a change
// to the bank a walk over it, a merge of the rows an import added or a
// rebuild takes up to a few seconds, which the window must not freeze for.
// The loader reads through a connection of its own. Until columns arrive the
// search asks the engine; when a rebuild starts, the old columns are handed
// over first, marked Outdated, for the search to list meanwhile.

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

    // deliver runs on the GUI thread with the columns: the old ones marked
    // Outdated when a rebuild starts, then the ones that match the bank, or
    // nothing when the bank has none (too small, an order only the engine
    // knows, a failure).
    ColumnLoader(std::string bankPath, Delivery deliver, QObject* parent = nullptr);
    // Stops a load under way and waits for it.
    ~ColumnLoader() override;

    // Starts a load unless one is under way or the bank is too small to
    // need columns. Any delta an import left is merged into the cache.
    void Start();
    bool Running() const { return running_; }

private:
    void Join();
    void Deliver(std::shared_ptr<const CachedColumns> columns, bool last);

    const std::string bankPath_;
    Delivery deliver_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
};

}  // namespace ql::gui
