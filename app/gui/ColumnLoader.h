#pragma once

// Brings the question bank's column cache (questionbank/ColumnCache.h) up to
// date away from the GUI thread and hands it to the window's search: mapping
// it costs nothing, but after a change to the bank a walk over it, a merge of
// the rows added or a rebuild takes up to a few seconds, which the window
// must not freeze for. The loader reads through a connection of its own.
// Until columns arrive the search asks the engine; while a rebuild runs it
// searches the old columns (given as provisional) rather than the engine.

#include "questionbank/ColumnCache.h"
#include "questionbank/KeywordSearch.h"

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
    // search must outlive the loader; it gets the columns on the GUI thread,
    // and calls Start again when it finds them out of date.
    ColumnLoader(std::string bankPath, KeywordSearch& search, QObject* parent = nullptr);
    // Hands the columns to deliver instead (a rebuild's old columns are not
    // handed over).
    using Delivery = std::function<void(std::shared_ptr<const CachedColumns>)>;
    ColumnLoader(std::string bankPath, Delivery deliver, QObject* parent = nullptr);
    // Stops a load under way and waits for it.
    ~ColumnLoader() override;

    // Starts a load unless one is under way or the bank is too small to
    // need columns.
    void Start();
    bool Running() const { return running_; }

private:
    void Join();
    void Deliver(std::shared_ptr<const CachedColumns> columns, KeywordSearch::Trust trust);

    const std::string bankPath_;
    const std::string cacheDir_;
    KeywordSearch* search_ = nullptr;
    Delivery deliver_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
};

}  // namespace ql::gui
