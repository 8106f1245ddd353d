// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/ColumnLoader.h"

#include "questionbank/BankDatabase.h"

#include <QMetaObject>

#include <sys/stat.h>

namespace ql::gui {

ColumnLoader::ColumnLoader(std::string bankPath, Delivery deliver, QObject* parent)
    : QObject(parent), bankPath_(std::move(bankPath)), deliver_(std::move(deliver))
{ }

ColumnLoader::~ColumnLoader()
{
    stop_ = true;
    Join();
}

void ColumnLoader::Join()
{
    if (worker_.joinable())
        worker_.join();
}

void ColumnLoader::Deliver(std::shared_ptr<const CachedColumns> columns, bool last)
{
    // Through the event loop: the worker never touches the window.
    QMetaObject::invokeMethod(
        this,
        [this, columns = std::move(columns), last]() mutable {
            if (last)
                running_ = false;
            if (deliver_)
                deliver_(std::move(columns));
        },
        Qt::QueuedConnection);
}

void ColumnLoader::Start()
{
    if (running_)
        return;
    struct stat st { };
    if (stat(bankPath_.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_size) < MinCachedBankBytes)
        return;
    Join();  // the last load has delivered already; its thread may still be ending
    running_ = true;
    worker_ = std::thread([this] {
        std::shared_ptr<const CachedColumns> columns;
        try {
            auto bank = OpenBank(bankPath_);
            LoadOptions options;
            options.stop = &stop_;
            options.mergeAtRows = 1;  // here, off the GUI thread, any delta is merged at once
            options.onRebuild = [this](std::shared_ptr<const CachedColumns> old) { Deliver(std::move(old), false); };
            columns = LoadColumns(*bank, ColumnCacheDir(), options);
        } catch (const std::exception&) {
            // The window's own searches go on through the engine, which
            // reports whatever is wrong with the bank.
        }
        Deliver(std::move(columns), true);
    });
}

}  // namespace ql::gui
