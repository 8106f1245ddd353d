#pragma once

// A bank's QuestionColumns kept in a file under $XDG_CACHE_HOME/qlquery/
// (one per bank path) and mapped into memory, so that even a one-shot
// `qlq search` finds them without reading a million rows. The file is trusted
// only while it matches the bank: the bank file's device, inode, size and
// modification time, and the change counter that the engine raises in the
// bank's header with every transaction that writes. Anything else (another
// program's insert, an import, a replaced file) makes it stale, and it is
// made again from the bank.

#include "questionbank/QuestionColumns.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ql {

class TMkSqlite;

// What the columns were read from.
struct BankStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    uint32_t changeCounter = 0;
    bool operator==(const BankStamp&) const = default;
};

// The stamp of the open bank. The bank must be inside a transaction that has
// written nothing yet (BankReadTransaction): the engine's lock keeps other
// writers out, so the stamp names what this connection reads. Nothing for
// a bank the stamp cannot follow: in memory, or in write-ahead-log mode
// (whose commits leave the main file and its counter alone).
std::optional<BankStamp> ReadBankStamp(TMkSqlite& bank);

// A read transaction for one look at the bank, unless the connection has one
// open already (then it is left to its owner). Takes the engine's read lock
// at once.
class BankReadTransaction {
public:
    explicit BankReadTransaction(TMkSqlite& bank);
    ~BankReadTransaction();
    BankReadTransaction(const BankReadTransaction&) = delete;
    BankReadTransaction& operator=(const BankReadTransaction&) = delete;

    // False when the connection was already inside a transaction.
    bool Began() const { return began_; }

private:
    TMkSqlite& bank_;
    bool began_ = false;
};

struct CachedColumns {
    BankStamp stamp;
    std::shared_ptr<const QuestionColumns> columns;
};

// Banks smaller than this are searched by the engine alone: a miss there
// costs the engine about as little as opening a cache would.
inline constexpr uint64_t MinCachedBankBytes = 2u << 20;

// "$XDG_CACHE_HOME/qlquery/" (default "~/.cache/qlquery/").
std::string ColumnCacheDir();

// The cache file of the bank at bankPath, inside dir.
std::string ColumnCachePath(const std::string& bankPath, const std::string& dir = ColumnCacheDir());

// The cache file mapped, when it is whole and was made for bankPath; nothing
// when it is missing, cut short, of another format or another bank's.
std::shared_ptr<const CachedColumns> MapColumnCache(const std::string& cachePath, const std::string& bankPath);

// The cache file of the bank mapped, when it matches the bank now; nothing
// otherwise (nothing is made). Inside a transaction of the caller's, it must
// not have written yet.
std::shared_ptr<const CachedColumns> MapMatchingColumns(TMkSqlite& bank, const std::string& cacheDir = ColumnCacheDir());

// Columns of the bank that match it, from the cache file when it matches, else
// read from the bank and written to the file (atomically: a reader sees the
// old file or the new one) and mapped again. Nothing when the bank cannot be
// cached (smaller than minBankBytes, no stamp, an order only the engine
// knows) or stop became true; a cache directory that cannot be written leaves
// the columns in memory. Throws the database's errors.
std::shared_ptr<const CachedColumns> LoadColumns(TMkSqlite& bank, const std::string& cacheDir = ColumnCacheDir(),
                                                 uint64_t minBankBytes = MinCachedBankBytes,
                                                 const std::atomic<bool>* stop = nullptr);

}  // namespace ql
