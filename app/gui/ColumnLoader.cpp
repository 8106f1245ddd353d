#include "app/gui/ColumnLoader.h"

#include "questionbank/BankDatabase.h"

#include <QMetaObject>

#include <sys/stat.h>

namespace ql::gui {

ColumnLoader::ColumnLoader(std::string bankPath, Delivery deliver, QObject* parent)
    : QObject(parent), bankPath_(std::move(bankPath)), deliver_(std::move(deliver))
{
}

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

void ColumnLoader::Start()
{
    if (running_)
        return;
    struct stat st{};
    if (stat(bankPath_.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_size) < MinCachedBankBytes)
        return;
    Join();  // the last load has delivered already; its thread may still be ending
    running_ = true;
    worker_ = std::thread([this] {
        std::shared_ptr<const CachedColumns> columns;
        try {
            auto bank = OpenBank(bankPath_);
            columns = LoadColumns(*bank, ColumnCacheDir(), MinCachedBankBytes, &stop_);
        } catch (const std::exception&) {
            // The window's own searches go on through the engine, which
            // reports whatever is wrong with the bank.
        }
        QMetaObject::invokeMethod(
            this,
            [this, columns] {
                running_ = false;
                if (deliver_)
                    deliver_(columns);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace ql::gui
