// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A bank's QuestionColumns kept in a file under $XDG_CACHE_HOME/qlquery/
// (one per bank path) and mapped into memory, so that even a one-shot
// `qlq search` finds them without reading a million rows. The file is trusted
// only while it matches the bank: the bank file's device, inode, size and
// modification time, and the change counter that the engine raises in the
// bank's header with every transaction that writes. The bank itself gets
// nothing (no table, index or trigger); how a change is followed is told at
// LoadColumns.

#include "questionbank/ColumnIndex.h"
#include "questionbank/QuestionColumns.h"
#include "questionbank/RowOrder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// What a search reads instead of the bank: the cached rows with their index,
// and the rows added since the cache file was made (the delta: from an
// import of this tool, or another program's inserts once a walk over the
// bank found its old rows unchanged), kept in a small file beside it. The
// delta is searched by a scan and merged into the cache file off the
// window's thread.
struct CachedColumns {
    // Outdated: the bank was changed in a way these rows do not show (a row
    // changed or deleted) and they are being made again from it; a search
    // may list them meanwhile rather than ask the engine.
    enum class Standing { MatchesBank, Outdated };
    Standing standing = Standing::MatchesBank;
    BankStamp stamp;                                 // the bank as these rows show it
    std::shared_ptr<const QuestionColumns> columns;  // the cache file's rows, in search order
    ColumnIndex questionIndex, spellIndex;           // over columns
    std::shared_ptr<const QuestionColumns> delta;    // rows added since, in search order; may be empty
    BankStamp baseStamp;                             // the bank as the cache file's rows show it
    RowOrder order = RowOrder::QuestionSpellRowId;
    int64_t maxRowId = 0;      // the largest rowid of all the rows
    uint64_t digest = 0;       // RowsDigest of all the rows
    int64_t baseMaxRowId = 0;  // the same of the cached rows alone
    uint64_t baseDigest = 0;
    std::shared_ptr<const void> owner;        // keeps an index made in memory
    std::string cachePath, absoluteBankPath;  // of a mapped cache file

    size_t RowCount() const { return columns->RowCount() + DeltaRows(); }
    size_t DeltaRows() const { return delta ? delta->RowCount() : 0; }
    const ColumnIndex& IndexOf(bool spell) const { return spell ? spellIndex : questionIndex; }
};

// Every row of the columns in search order: the cached rows alone, or merged
// with the delta. Nothing when they would not fit the offsets.
std::shared_ptr<const QuestionColumns> AllRows(const CachedColumns& cached);

// Banks smaller than this are searched by the engine alone: a miss there
// costs the engine about as little as opening a cache would.
inline constexpr uint64_t MinCachedBankBytes = 2u << 20;

// "$XDG_CACHE_HOME/qlquery/" (default "~/.cache/qlquery/").
std::string ColumnCacheDir();

// The cache file of the bank at bankPath, inside dir; its delta is the same
// name with ".delta".
std::string ColumnCachePath(const std::string& bankPath, const std::string& dir = ColumnCacheDir());

// The cache file mapped, when it was made for bankPath and its header and
// sizes hold; nothing when it is missing, cut short, of another format or
// another bank's. Its offsets and index are not read through here (the cost
// is the same at any size): each row's are checked when that row is read.
std::shared_ptr<const CachedColumns> MapColumnCache(const std::string& cachePath, const std::string& bankPath);

// The cache file of the bank with its delta, when they match the bank now;
// nothing otherwise (nothing is made). Inside a transaction of the caller's,
// it must not have written yet.
std::shared_ptr<const CachedColumns> MapMatchingColumns(TMkSqlite& bank,
                                                        const std::string& cacheDir = ColumnCacheDir());

// current brought up to the bank when an import left a delta for it: the
// cached rows already mapped, with the delta file beside the file they were
// mapped from (else in cacheDir); failing that as MapMatchingColumns. Nothing
// when neither matches the bank.
std::shared_ptr<const CachedColumns> RefreshColumns(TMkSqlite& bank, const CachedColumns& current,
                                                    const std::string& cacheDir = ColumnCacheDir());
// The same with the bank's stamp read already, inside the caller's read
// transaction.
std::shared_ptr<const CachedColumns> RefreshColumns(TMkSqlite& bank, const CachedColumns& current, const BankStamp& now,
                                                    const std::string& cacheDir);

struct LoadOptions {
    uint64_t minBankBytes = MinCachedBankBytes;
    const std::atomic<bool>* stop = nullptr;
    // A delta of this many rows or more is merged into the cache file; 0: a
    // quarter of the cached rows, at least 65,536 (a scan of the delta stays
    // well under a millisecond, a merge takes about a second a million rows).
    size_t mergeAtRows = 0;
    // Called (on the loading thread) with the columns that no longer match
    // the bank (marked Outdated) when they must be made again from it,
    // before that starts.
    std::function<void(std::shared_ptr<const CachedColumns>)> onRebuild;
};

// Columns of the bank that match it, made as cheaply as the bank's changes
// allow:
//  - the cache file (and delta) as they are, when they match the bank;
//  - when the bank changed in another way than through an import that wrote
//    a delta: one walk over the bank's rows in rowid order; when every
//    cached row is still there unchanged (same count, same digest) and the
//    order of the search is the same, the rows of larger rowids are added to
//    the delta;
//  - otherwise the columns are read from the bank again (a rebuild).
// A delta of mergeAtRows rows or more is merged into the cache file. Files
// are replaced atomically (a reader sees the old file or the new one).
// Nothing when the bank cannot be cached (smaller than minBankBytes, no stamp,
// an order only the engine knows) or stop became true; a cache directory
// that cannot be written leaves the columns in memory. Throws the database's
// errors.
std::shared_ptr<const CachedColumns> LoadColumns(TMkSqlite& bank, const std::string& cacheDir = ColumnCacheDir(),
                                                 const LoadOptions& options = {});
std::shared_ptr<const CachedColumns> LoadColumns(TMkSqlite& bank, const std::string& cacheDir, uint64_t minBankBytes,
                                                 const std::atomic<bool>* stop = nullptr);

// Rows an import adds, written as the delta of the bank's cache so that no
// rebuild follows. Begin inside the import's transaction before it writes;
// Finish after the commit. Finish writes the delta only when the commit was
// the one write since Begin (the engine's change counter moved by one) and
// the transaction only inserted rows (the import's case); otherwise the next
// load finds out as for any other program's change. A bank whose inserts may
// do more than add the rows given (triggers, a REPLACE conflict clause on
// GameQ, which deletes rows) gets no delta either.
//
// The delta is made from the rows the import tells (Inserted) when the bank
// stores them as given (text columns, UTF-8, nothing run on insert) and their
// number is that of the rows added; otherwise they are read back from the
// bank. It is also handed to the searches of this process, which then take
// it without reading the file.
class ColumnAppend {
public:
    explicit ColumnAppend(TMkSqlite& bank, std::string cacheDir = ColumnCacheDir());

    // The bank's columns as the import began, when they matched it (for its
    // duplicate test); null otherwise.
    const std::shared_ptr<const CachedColumns>& Columns() const { return before_; }

    // A row just inserted with these texts as Q and spell; rowId is the
    // engine's last insert rowid. Tell every row the transaction inserts, or
    // none.
    void Inserted(std::string_view question, std::string_view spell, int64_t rowId);

    void Finish(TMkSqlite& bank);

private:
    // How the rows added can be known once the import commits.
    enum class Follow {
        AsTold,    // the bank stores what Inserted was told
        ReadBack,  // the bank may convert the values: read back from it
        Never,     // an insert may change other rows: no delta
    };

    std::shared_ptr<const QuestionColumns> AddedRows(TMkSqlite& bank);

    std::string cacheDir_;
    std::shared_ptr<const CachedColumns> before_;
    Follow follow_ = Follow::Never;
    ColumnsBuilder told_;
    int64_t lastTold_ = 0;  // the rowid told last (rowids rise, as the engine gives them)
};

}  // namespace ql
