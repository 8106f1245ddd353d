// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/ColumnCache.h"

#include "platform/AppPlaces.h"
#include "platform/FileDescriptor.h"
#include "sqlite/MkSqLite3.h"
#include "sqlite/MkSqLite3Api.h"
#include "sqlite/SqliteStatement.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>
#include <mutex>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

namespace ql {
namespace {

constexpr char Magic[8] = {'Q', 'L', 'Q', 'C', 'O', 'L', 'S', '\n'};
constexpr uint32_t FormatVersion = 3;
constexpr uint32_t ByteOrderMark = 0x01020304;
constexpr size_t SectionAlignment = 64;
constexpr uint32_t KindBase = 0, KindDelta = 1;
constexpr uint64_t MaxRows = uint64_t{1} << 40;
constexpr uint32_t MaxBuckets = uint32_t{1} << 24;
constexpr const char* DeltaSuffix = ".delta";

// Grams indexed per column: characters in pairs for the question text (with
// each character alone), initials up to four for the spell codes, whose
// pairs and triples of 26 letters narrow too little (ZZZ is in 0.6 % of the
// questions of the synthetic banks, ZZZZ in 0.05 %).
constexpr uint32_t QuestionMaxGram = 2, SpellMaxGram = 4;

// Lists for the grams of two characters or more, shared through a hash.
uint32_t HashBuckets(size_t rows, uint32_t most)
{
    uint32_t buckets = uint32_t{1} << 12;
    while (buckets < rows / 2 && buckets < most)
        buckets <<= 1;
    return buckets;
}

// The engine's header: "SQLite format 3\0", the write and read versions at
// 18 and 19 (2 = write-ahead log), the change counter at 24 (big-endian).
constexpr size_t EngineHeaderBytes = 100;
constexpr char EngineMagic[] = "SQLite format 3";
constexpr size_t WriteVersionAt = 18, ReadVersionAt = 19, ChangeCounterAt = 24;
constexpr unsigned char WalVersion = 2;

// The file: this header, the bank's path, then the sections of Layout. A
// delta file (kind 1) holds the rows added to the cache file whose stamp is
// base, with no index.
struct FileHeader {
    char magic[8];
    uint32_t version;
    uint32_t byteOrder;
    uint64_t device, inode, size;
    int64_t mtimeNs;
    uint32_t changeCounter;
    uint32_t pathBytes;
    uint64_t rows;
    uint64_t questionBytes, spellBytes;
    uint64_t fileBytes;
    uint32_t kind, order;
    int64_t maxRowId;
    uint64_t digest;
    uint64_t baseDevice, baseInode, baseSize;
    int64_t baseMtimeNs;
    uint32_t baseChangeCounter, reserved;
    uint32_t questionMaxGram, questionBuckets;
    uint64_t questionPostings;
    uint32_t spellMaxGram, spellBuckets;
    uint64_t spellPostings;
};

// Where each part lies in the file, following the header and the bank path.
struct Layout {
    uint64_t questionOffsets, spellOffsets, rowIds, nullFlags, questionBytes, spellBytes;
    uint64_t questionLists, questionCounts, questionPostings, spellLists, spellCounts, spellPostings, end;
};

uint64_t Align(uint64_t at) { return (at + SectionAlignment - 1) / SectionAlignment * SectionAlignment; }

uint64_t ListBytes(uint32_t maxGram, uint32_t buckets)
{
    return maxGram ? (uint64_t{GbkCharIdCount} + buckets) * sizeof(IndexListEntry) : 0;
}

Layout LayoutOf(const FileHeader& h)
{
    Layout l{};
    const uint64_t offsetBytes = (h.rows + 1) * sizeof(uint32_t);
    l.questionOffsets = Align(sizeof(FileHeader) + h.pathBytes);
    l.spellOffsets = Align(l.questionOffsets + offsetBytes);
    l.rowIds = Align(l.spellOffsets + offsetBytes);
    l.nullFlags = Align(l.rowIds + h.rows * sizeof(int64_t));
    l.questionBytes = Align(l.nullFlags + h.rows);
    l.spellBytes = Align(l.questionBytes + h.questionBytes);
    l.questionLists = Align(l.spellBytes + h.spellBytes);
    l.questionCounts = Align(l.questionLists + ListBytes(h.questionMaxGram, h.questionBuckets));
    l.questionPostings = Align(l.questionCounts + (h.questionMaxGram ? h.rows : 0));
    l.spellLists = Align(l.questionPostings + h.questionPostings);
    l.spellCounts = Align(l.spellLists + ListBytes(h.spellMaxGram, h.spellBuckets));
    l.spellPostings = Align(l.spellCounts + (h.spellMaxGram ? h.rows : 0));
    l.end = l.spellPostings + h.spellPostings;
    return l;
}

// What one file holds.
struct FileContent {
    uint32_t kind = KindBase;
    BankStamp stamp, baseStamp;
    RowOrder order = RowOrder::QuestionSpellRowId;
    int64_t maxRowId = 0;
    uint64_t digest = 0;
    const QuestionColumns* columns = nullptr;
    const BuiltIndex* questionIndex = nullptr;
    const BuiltIndex* spellIndex = nullptr;
};

// The bank's path made absolute, so that one bank has one cache file however
// it was named.
std::string AbsolutePath(const std::string& path)
{
    if (char* real = realpath(path.c_str(), nullptr)) {
        std::string out(real);
        std::free(real);
        return out;
    }
    return path;
}

// FNV-1a: a stable name for a path, whatever the build.
uint64_t PathHash(std::string_view text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Reads the engine's header through the connection's own file.
bool ReadEngineHeader(TMkSqlite& bank, unsigned char (&header)[EngineHeaderBytes])
{
    sqlite3_file* file = nullptr;
    if (sqlite3api::sqlite3_file_control(bank.Handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return false;
    return file->pMethods->xRead(file, header, EngineHeaderBytes, 0) == SQLITE_OK;
}

bool MakeDirs(const std::string& dir)
{
    for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
        if (mkdir(dir.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAt(int fd, const void* bytes, uint64_t size, uint64_t at)
{
    const auto* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = pwrite(fd, p, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        at += static_cast<uint64_t>(n);
        size -= static_cast<uint64_t>(n);
    }
    return true;
}

// Writes a file into a new file beside path and renames it there.
bool WriteColumnFile(const std::string& path, const std::string& bankPath, const FileContent& content)
{
    const QuestionColumns& c = *content.columns;
    FileHeader h{};
    std::memcpy(h.magic, Magic, sizeof Magic);
    h.version = FormatVersion;
    h.byteOrder = ByteOrderMark;
    h.device = content.stamp.device;
    h.inode = content.stamp.inode;
    h.size = content.stamp.size;
    h.mtimeNs = content.stamp.mtimeNs;
    h.changeCounter = content.stamp.changeCounter;
    h.pathBytes = static_cast<uint32_t>(bankPath.size());
    h.rows = c.RowCount();
    h.questionBytes = c.Questions().Size();
    h.spellBytes = c.Spells().Size();
    h.kind = content.kind;
    h.order = static_cast<uint32_t>(content.order);
    h.maxRowId = content.maxRowId;
    h.digest = content.digest;
    h.baseDevice = content.baseStamp.device;
    h.baseInode = content.baseStamp.inode;
    h.baseSize = content.baseStamp.size;
    h.baseMtimeNs = content.baseStamp.mtimeNs;
    h.baseChangeCounter = content.baseStamp.changeCounter;
    if (content.questionIndex) {
        h.questionMaxGram = content.questionIndex->maxGram;
        h.questionBuckets = content.questionIndex->hashBuckets;
        h.questionPostings = content.questionIndex->postings.size();
    }
    if (content.spellIndex) {
        h.spellMaxGram = content.spellIndex->maxGram;
        h.spellBuckets = content.spellIndex->hashBuckets;
        h.spellPostings = content.spellIndex->postings.size();
    }
    const Layout l = LayoutOf(h);
    h.fileBytes = l.end;

    std::string temp = path + ".XXXXXX";
    UniqueFd fd(mkstemp(temp.data()));
    if (fd.Get() < 0)
        return false;
    const uint64_t offsetBytes = (h.rows + 1) * sizeof(uint32_t);
    const auto& parts = c.RawParts();
    const auto writeIndex = [&](const BuiltIndex* index, uint64_t listsAt, uint64_t countsAt, uint64_t postingsAt) {
        return !index ||
               (WriteAt(fd.Get(), index->lists.data(), index->lists.size() * sizeof(IndexListEntry), listsAt) &&
                WriteAt(fd.Get(), index->charCounts.data(), index->charCounts.size(), countsAt) &&
                WriteAt(fd.Get(), index->postings.data(), index->postings.size(), postingsAt));
    };
    const bool written = ftruncate(fd.Get(), static_cast<off_t>(l.end)) == 0 && WriteAt(fd.Get(), &h, sizeof h, 0) &&
                         WriteAt(fd.Get(), bankPath.data(), bankPath.size(), sizeof h) &&
                         WriteAt(fd.Get(), parts.questionOffsets, offsetBytes, l.questionOffsets) &&
                         WriteAt(fd.Get(), parts.spellOffsets, offsetBytes, l.spellOffsets) &&
                         WriteAt(fd.Get(), parts.rowIds, h.rows * sizeof(int64_t), l.rowIds) &&
                         WriteAt(fd.Get(), parts.nullFlags, h.rows, l.nullFlags) &&
                         WriteAt(fd.Get(), parts.questionBytes, h.questionBytes, l.questionBytes) &&
                         WriteAt(fd.Get(), parts.spellBytes, h.spellBytes, l.spellBytes) &&
                         writeIndex(content.questionIndex, l.questionLists, l.questionCounts, l.questionPostings) &&
                         writeIndex(content.spellIndex, l.spellLists, l.spellCounts, l.spellPostings);
    if (!written || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// A file mapped, its header checked against the file; nothing when it does
// not hold. Every size is checked against the file before a layout is worked
// out from them, so that no sum can wrap. Nothing is read past the header:
// the cost is the same at any size.
struct MappedFile {
    FileHeader header;
    Layout layout;
    const char* base;
    std::shared_ptr<const void> owner;
};

std::optional<MappedFile> MapColumnFile(const std::string& path, const std::string& absolute, uint32_t kind)
{
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st { };
    if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0 || static_cast<uint64_t>(st.st_size) < sizeof(FileHeader))
        return std::nullopt;
    const auto fileBytes = static_cast<size_t>(st.st_size);
    void* mapped = mmap(nullptr, fileBytes, PROT_READ, MAP_SHARED, fd.Get(), 0);
    if (mapped == MAP_FAILED)
        return std::nullopt;
    MappedFile file{};
    file.owner =
        std::shared_ptr<const void>(mapped, [fileBytes](const void* p) { munmap(const_cast<void*>(p), fileBytes); });
    file.base = static_cast<const char*>(mapped);
    FileHeader& h = file.header;
    std::memcpy(&h, file.base, sizeof h);
    const auto indexHolds = [&](uint32_t maxGram, uint32_t buckets, uint64_t postings) {
        if (maxGram == 0)
            return buckets == 0 && postings == 0;
        return maxGram <= 4 && buckets <= MaxBuckets && (buckets & (buckets - 1)) == 0 && postings <= fileBytes;
    };
    if (std::memcmp(h.magic, Magic, sizeof Magic) != 0 || h.version != FormatVersion || h.byteOrder != ByteOrderMark ||
        h.kind != kind ||
        !RowOrderOf(h.order == 1   ? "Q, rowid"
                    : h.order == 2 ? "Q, spell, rowid"
                                   : "") ||
        h.fileBytes != fileBytes || h.rows > MaxRows || h.pathBytes > fileBytes || h.questionBytes > fileBytes ||
        h.spellBytes > fileBytes || !indexHolds(h.questionMaxGram, h.questionBuckets, h.questionPostings) ||
        !indexHolds(h.spellMaxGram, h.spellBuckets, h.spellPostings) || LayoutOf(h).end != fileBytes ||
        h.pathBytes != absolute.size() || std::memcmp(file.base + sizeof h, absolute.data(), absolute.size()) != 0)
        return std::nullopt;
    file.layout = LayoutOf(h);
    return file;
}

std::shared_ptr<const QuestionColumns> ColumnsOf(const MappedFile& file)
{
    const FileHeader& h = file.header;
    const Layout& l = file.layout;
    QuestionColumns::Parts parts;
    parts.rows = h.rows;
    parts.questionOffsets = reinterpret_cast<const uint32_t*>(file.base + l.questionOffsets);
    parts.spellOffsets = reinterpret_cast<const uint32_t*>(file.base + l.spellOffsets);
    parts.rowIds = reinterpret_cast<const int64_t*>(file.base + l.rowIds);
    parts.nullFlags = reinterpret_cast<const uint8_t*>(file.base + l.nullFlags);
    parts.questionBytes = file.base + l.questionBytes;
    parts.questionSize = h.questionBytes;
    parts.spellBytes = file.base + l.spellBytes;
    parts.spellSize = h.spellBytes;
    parts.owner = file.owner;
    return std::make_shared<const QuestionColumns>(std::move(parts));
}

BankStamp StampOf(const FileHeader& h) { return {h.device, h.inode, h.size, h.mtimeNs, h.changeCounter}; }
BankStamp BaseStampOf(const FileHeader& h)
{
    return {h.baseDevice, h.baseInode, h.baseSize, h.baseMtimeNs, h.baseChangeCounter};
}

int64_t MaxRowIdOf(const QuestionColumns& columns, int64_t from)
{
    int64_t most = from;
    for (size_t row = 0; row < columns.RowCount(); ++row)
        most = std::max(most, columns.RowId(row));
    return most;
}

// The delta file of the cache at cachePath added to base, when it was made
// for base.
std::shared_ptr<const CachedColumns> WithDeltaFile(const std::string& cachePath, const std::string& absoluteBankPath,
                                                   const std::shared_ptr<const CachedColumns>& base)
{
    const auto file = MapColumnFile(cachePath + DeltaSuffix, absoluteBankPath, KindDelta);
    if (!file || BaseStampOf(file->header) != base->baseStamp ||
        file->header.order != static_cast<uint32_t>(base->order))
        return base;
    auto view = std::make_shared<CachedColumns>(*base);
    view->delta = ColumnsOf(*file);
    view->stamp = StampOf(file->header);
    view->maxRowId = std::max(base->maxRowId, file->header.maxRowId);
    view->digest = base->digest + file->header.digest;
    return view;
}

// The delta an import of this process wrote last, kept in memory so that a
// search of the same process takes it from here rather than from the file
// (which it would map and read page by page). Taken once: the search that
// takes it holds it from then on.
struct HandedDelta {
    std::string cachePath;
    BankStamp baseStamp, stamp;
    RowOrder order = RowOrder::QuestionSpellRowId;
    int64_t maxRowId = 0;
    uint64_t digest = 0;  // RowsDigest of the delta's rows
    std::shared_ptr<const QuestionColumns> delta;
};

class DeltaHandOff {
public:
    void Offer(HandedDelta handed)
    {
        const std::lock_guard lock(mutex_);
        last_ = std::move(handed);
    }
    // The delta for the cached rows of base at cachePath that brings them to
    // the bank at now; nothing when none was handed. One for this cache that
    // no longer shows the bank is let go.
    std::optional<HandedDelta> Take(const std::string& cachePath, const CachedColumns& base, const BankStamp& now)
    {
        const std::lock_guard lock(mutex_);
        if (!last_ || last_->cachePath != cachePath)
            return std::nullopt;
        if (last_->stamp != now)
            last_.reset();
        if (!last_ || last_->baseStamp != base.baseStamp || last_->order != base.order)
            return std::nullopt;
        std::optional<HandedDelta> taken = std::move(last_);
        last_.reset();
        return taken;
    }

private:
    std::mutex mutex_;
    std::optional<HandedDelta> last_;
};

DeltaHandOff& HandOff()
{
    static DeltaHandOff handOff;
    return handOff;
}

// The cache file and its delta, as they are.
std::shared_ptr<const CachedColumns> MapWithDelta(const std::string& cachePath, const std::string& bankPath)
{
    auto base = MapColumnCache(cachePath, bankPath);
    return base ? WithDeltaFile(cachePath, base->absoluteBankPath, base) : nullptr;
}

// view with the rows added (in order) and showing the bank at stamp.
std::shared_ptr<const CachedColumns> WithAddedRows(const CachedColumns& view, const QuestionColumns& added,
                                                   const BankStamp& stamp)
{
    auto next = std::make_shared<CachedColumns>(view);
    next->delta = view.delta && view.delta->RowCount() ? MergeRows(*view.delta, added, view.order)
                                                       : std::make_shared<const QuestionColumns>(added);
    if (!next->delta)
        return nullptr;
    next->stamp = stamp;
    next->maxRowId = MaxRowIdOf(added, view.maxRowId);
    next->digest = view.digest + RowsDigest(added);
    return next;
}

bool WriteDeltaFile(const std::string& cachePath, const std::string& bankPath, const CachedColumns& view)
{
    FileContent content;
    content.kind = KindDelta;
    content.stamp = view.stamp;
    content.baseStamp = view.baseStamp;
    content.order = view.order;
    content.maxRowId = view.maxRowId;
    // The digest is a sum over the rows: the delta's is what it adds to the
    // cached rows' (known already, not hashed again).
    content.digest = view.digest - view.baseDigest;
    content.columns = view.delta.get();
    return WriteColumnFile(cachePath + DeltaSuffix, AbsolutePath(bankPath), content);
}

// Reads the rows of a query (rowid, Q, spell) into builder, with a look at
// stop now and then; each row passes through keep first, which may refuse it
// (then the walk ends with false).
template <class Keep>
bool WalkRows(TMkSqlite& bank, const std::string& sql, const std::atomic<bool>* stop, Keep&& keep)
{
    using namespace sqlite3api;
    SqliteStatement stmt;
    bank.CheckResult(stmt.Prepare(bank.Handle(), sql.c_str(), nullptr));
    int rc;
    size_t rows = 0;
    while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
        if (stop && ++rows % 4096 == 0 && stop->load())
            return false;
        const uint8_t flags = static_cast<uint8_t>(ValueFlags(sqlite3_column_type(stmt.Get(), 1), true) |
                                                   ValueFlags(sqlite3_column_type(stmt.Get(), 2), false));
        const auto text = [&](int column) {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt.Get(), column));
            return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt.Get(), column)))
                         : std::string_view();
        };
        const std::string_view question = text(1), spell = text(2);
        if (!keep(sqlite3_column_int64(stmt.Get(), 0), flags, question, spell))
            return false;
    }
    if (rc != SQLITE_DONE)
        bank.CheckResult(rc);
    return true;
}

// The rows of the bank added since view, when every row of view is still in
// the bank unchanged: one walk over the bank in rowid order, each row of a
// rowid up to view's largest hashed into a digest, the others gathered.
// Nothing when a cached row was changed or deleted (or an added row holds a
// value whose order only the engine knows), or stop became true.
std::shared_ptr<const QuestionColumns> ReadAddedRows(TMkSqlite& bank, const CachedColumns& view,
                                                     const std::atomic<bool>* stop)
{
    ColumnsBuilder added;
    uint64_t digest = 0;
    size_t kept = 0;
    const bool walked = WalkRows(bank, "SELECT rowid, Q, spell FROM GameQ", stop,
                                 [&](int64_t rowId, uint8_t flags, std::string_view q, std::string_view spell) {
                                     if (rowId <= view.maxRowId) {
                                         ++kept;
                                         digest += RowHash(rowId, flags, q, spell);
                                         return true;
                                     }
                                     return OrderableRow(flags) && added.Append(q, spell, flags, rowId);
                                 });
    if (!walked || kept != view.RowCount() || digest != view.digest)
        return nullptr;
    return SortRows(*added.Finish(), view.order);
}

// Columns with their index and file header values, in memory.
std::shared_ptr<const CachedColumns> BuildView(std::shared_ptr<const QuestionColumns> rows, const BankStamp& stamp,
                                               RowOrder order)
{
    auto view = std::make_shared<CachedColumns>();
    // The two indexes are made side by side, one on a thread of its own.
    auto spells = std::async(std::launch::async, [&rows] {
        return BuildColumnIndex(rows->Spells(), SpellMaxGram, HashBuckets(rows->RowCount(), uint32_t{1} << 19));
    });
    BuiltIndex questions =
        BuildColumnIndex(rows->Questions(), QuestionMaxGram, HashBuckets(rows->RowCount(), uint32_t{1} << 21));
    auto indexes = std::make_shared<std::pair<BuiltIndex, BuiltIndex>>(std::move(questions), spells.get());
    view->questionIndex = indexes->first.View();
    view->spellIndex = indexes->second.View();
    view->owner = indexes;
    view->columns = std::move(rows);
    view->stamp = view->baseStamp = stamp;
    view->order = order;
    view->maxRowId = view->baseMaxRowId = MaxRowIdOf(*view->columns, std::numeric_limits<int64_t>::min());
    view->digest = view->baseDigest = RowsDigest(*view->columns);
    return view;
}

// The rows written as the bank's cache file (its delta removed) and mapped;
// in memory when the directory cannot be written.
std::shared_ptr<const CachedColumns> WriteBase(const std::string& cacheDir, const std::string& cachePath,
                                               const std::string& bankPath, std::shared_ptr<const QuestionColumns> rows,
                                               const BankStamp& stamp, RowOrder order)
{
    auto view = BuildView(std::move(rows), stamp, order);
    const auto* indexes = static_cast<const std::pair<BuiltIndex, BuiltIndex>*>(view->owner.get());
    FileContent content;
    content.stamp = content.baseStamp = stamp;
    content.order = order;
    content.maxRowId = view->maxRowId;
    content.digest = view->digest;
    content.columns = view->columns.get();
    content.questionIndex = &indexes->first;
    content.spellIndex = &indexes->second;
    if (!MakeDirs(cacheDir.back() == '/' ? cacheDir.substr(0, cacheDir.size() - 1) : cacheDir) ||
        !WriteColumnFile(cachePath, AbsolutePath(bankPath), content))
        return view;
    unlink((cachePath + DeltaSuffix).c_str());
    // The file's pages are the page cache's, shared and given back under
    // pressure; the copy just made is not kept.
    view.reset();
    if (auto mapped = MapColumnCache(cachePath, bankPath); mapped && mapped->stamp == stamp)
        return mapped;
    return nullptr;
}

}  // namespace

std::optional<BankStamp> ReadBankStamp(TMkSqlite& bank)
{
    if (bank.dbName.empty() || bank.dbName == ":memory:")
        return std::nullopt;
    unsigned char header[EngineHeaderBytes];
    if (!ReadEngineHeader(bank, header) || std::memcmp(header, EngineMagic, sizeof EngineMagic) != 0 ||
        header[WriteVersionAt] == WalVersion || header[ReadVersionAt] == WalVersion)
        return std::nullopt;
    struct stat st { };
    if (stat(bank.dbName.c_str(), &st) != 0)
        return std::nullopt;
    BankStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const unsigned char* counter = header + ChangeCounterAt;
    stamp.changeCounter = (uint32_t{counter[0]} << 24) | (uint32_t{counter[1]} << 16) | (uint32_t{counter[2]} << 8) |
                          uint32_t{counter[3]};
    return stamp;
}

BankReadTransaction::BankReadTransaction(TMkSqlite& bank) : bank_(bank)
{
    if (bank_.TransactionDepth() == 0 && sqlite3api::sqlite3_get_autocommit(bank_.Handle()) != 0) {
        bank_.StartTransaction();
        began_ = true;
    }
    try {
        // Reading the header takes the read lock, which the transaction keeps.
        bank_.ExecSQL("PRAGMA schema_version");
    } catch (...) {
        if (began_)
            bank_.Rollback();
        throw;
    }
}

BankReadTransaction::~BankReadTransaction()
{
    if (!began_)
        return;
    try {
        bank_.Commit();
    } catch (...) {
        try {
            bank_.Rollback();
        } catch (...) { }
    }
}

std::string ColumnCacheDir() { return UserDir("XDG_CACHE_HOME", ".cache"); }

std::string ColumnCachePath(const std::string& bankPath, const std::string& dir)
{
    char name[40];
    std::snprintf(name, sizeof name, "columns-%016llx",
                  static_cast<unsigned long long>(PathHash(AbsolutePath(bankPath))));
    return dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name;
}

std::shared_ptr<const CachedColumns> MapColumnCache(const std::string& cachePath, const std::string& bankPath)
{
    const std::string absolute = AbsolutePath(bankPath);
    const auto file = MapColumnFile(cachePath, absolute, KindBase);
    if (!file)
        return nullptr;
    const FileHeader& h = file->header;
    const Layout& l = file->layout;
    auto cached = std::make_shared<CachedColumns>();
    cached->stamp = cached->baseStamp = StampOf(h);
    cached->columns = ColumnsOf(*file);
    const auto indexOf = [&](uint32_t maxGram, uint32_t buckets, uint64_t lists, uint64_t counts, uint64_t postings,
                             uint64_t bytes) {
        if (maxGram == 0)
            return ColumnIndex{};
        return ColumnIndex{maxGram,
                           buckets,
                           reinterpret_cast<const IndexListEntry*>(file->base + lists),
                           reinterpret_cast<const uint8_t*>(file->base + postings),
                           bytes,
                           reinterpret_cast<const uint8_t*>(file->base + counts)};
    };
    cached->questionIndex = indexOf(h.questionMaxGram, h.questionBuckets, l.questionLists, l.questionCounts,
                                    l.questionPostings, h.questionPostings);
    cached->spellIndex =
        indexOf(h.spellMaxGram, h.spellBuckets, l.spellLists, l.spellCounts, l.spellPostings, h.spellPostings);
    cached->order = static_cast<RowOrder>(h.order);
    cached->maxRowId = cached->baseMaxRowId = h.maxRowId;
    cached->digest = cached->baseDigest = h.digest;
    cached->cachePath = cachePath;
    cached->absoluteBankPath = absolute;
    return cached;
}

std::shared_ptr<const QuestionColumns> AllRows(const CachedColumns& cached)
{
    if (cached.DeltaRows() == 0)
        return cached.columns;
    return MergeRows(*cached.columns, *cached.delta, cached.order);
}

std::shared_ptr<const CachedColumns> MapMatchingColumns(TMkSqlite& bank, const std::string& cacheDir)
{
    BankReadTransaction transaction(bank);
    const std::optional<BankStamp> stamp = ReadBankStamp(bank);
    if (!stamp)
        return nullptr;
    auto mapped = MapWithDelta(ColumnCachePath(bank.dbName, cacheDir), bank.dbName);
    return mapped && mapped->stamp == *stamp ? mapped : nullptr;
}

std::shared_ptr<const CachedColumns> RefreshColumns(TMkSqlite& bank, const CachedColumns& current,
                                                    const std::string& cacheDir)
{
    BankReadTransaction transaction(bank);
    const std::optional<BankStamp> stamp = ReadBankStamp(bank);
    return stamp ? RefreshColumns(bank, current, *stamp, cacheDir) : nullptr;
}

std::shared_ptr<const CachedColumns> RefreshColumns(TMkSqlite& bank, const CachedColumns& current, const BankStamp& now,
                                                    const std::string& cacheDir)
{
    // The delta names the cached rows it extends by their stamp: the rows
    // mapped already serve when they are those, whatever file now has the name.
    const bool mapped = !current.cachePath.empty();
    const std::string cachePath = mapped ? current.cachePath : ColumnCachePath(bank.dbName, cacheDir);
    if (mapped) {
        auto base = std::make_shared<CachedColumns>(current);
        base->delta.reset();
        base->stamp = current.baseStamp;
        base->maxRowId = current.baseMaxRowId;
        base->digest = current.baseDigest;
        if (auto handed = HandOff().Take(cachePath, *base, now)) {
            base->delta = std::move(handed->delta);
            base->stamp = handed->stamp;
            base->maxRowId = std::max(base->maxRowId, handed->maxRowId);
            base->digest += handed->digest;
            return base;
        }
        if (auto view = WithDeltaFile(cachePath, current.absoluteBankPath, base); view->stamp == now)
            return view;
    }
    auto fresh = MapWithDelta(cachePath, bank.dbName);
    return fresh && fresh->stamp == now ? fresh : nullptr;
}

std::shared_ptr<const CachedColumns> LoadColumns(TMkSqlite& bank, const std::string& cacheDir, uint64_t minBankBytes,
                                                 const std::atomic<bool>* stop)
{
    LoadOptions options;
    options.minBankBytes = minBankBytes;
    options.stop = stop;
    return LoadColumns(bank, cacheDir, options);
}

std::shared_ptr<const CachedColumns> LoadColumns(TMkSqlite& bank, const std::string& cacheDir,
                                                 const LoadOptions& options)
{
    const auto mergeDue = [&](const CachedColumns& view) {
        const size_t at =
            options.mergeAtRows ? options.mergeAtRows : std::max<size_t>(65536, view.columns->RowCount() / 4);
        return view.DeltaRows() >= at;
    };
    const std::string cachePath = ColumnCachePath(bank.dbName, cacheDir);
    BankStamp stamp;
    std::shared_ptr<const CachedColumns> view;       // what the files hold, brought up to the bank
    std::shared_ptr<const QuestionColumns> rebuilt;  // or the rows read again
    RowOrder order = RowOrder::QuestionSpellRowId;
    {
        BankReadTransaction transaction(bank);
        const std::optional<BankStamp> now = ReadBankStamp(bank);
        if (!now || now->size < options.minBankBytes)
            return nullptr;
        stamp = *now;
        view = MapWithDelta(cachePath, bank.dbName);
        if (!view || view->stamp != stamp) {
            const std::optional<std::string> orderBy = SearchOrderOf(bank);
            const std::optional<RowOrder> rowOrder = orderBy ? RowOrderOf(*orderBy) : std::nullopt;
            if (!rowOrder)
                return nullptr;
            order = *rowOrder;
            std::shared_ptr<const QuestionColumns> added;
            if (view && view->order == order)
                added = ReadAddedRows(bank, *view, options.stop);
            if (options.stop && options.stop->load())
                return nullptr;
            if (added)
                view = WithAddedRows(*view, *added, stamp);
            if (added && view && !mergeDue(*view)) {
                WriteDeltaFile(cachePath, bank.dbName, *view);
                return view;
            }
            if (!added || !view) {
                if (view && options.onRebuild) {
                    auto outdated = std::make_shared<CachedColumns>(*view);
                    outdated->standing = CachedColumns::Standing::Outdated;
                    options.onRebuild(std::move(outdated));
                }
                ColumnSizes expected;
                if (view)
                    expected = {view->RowCount(), view->columns->Questions().Size(), view->columns->Spells().Size()};
                view.reset();
                rebuilt = ReadQuestionColumns(bank, *orderBy, options.stop, expected);
                if (!rebuilt)
                    return nullptr;
            }
        } else if (!mergeDue(*view)) {
            return view;
        }
    }
    // Merged or read again: the index is made and the file written outside
    // the read transaction, which other programs' writes wait for.
    std::shared_ptr<const QuestionColumns> rows = rebuilt;
    if (!rows) {
        order = view->order;
        rows = AllRows(*view);
        view.reset();
        if (!rows)
            return nullptr;
    }
    return WriteBase(cacheDir, cachePath, bank.dbName, std::move(rows), stamp, order);
}

namespace {

// The affinity the engine gives a column of this declared type: whether a
// text stored there stays the text it was (TEXT, or BLOB: none); the others
// may turn it into a number.
bool KeepsText(std::string type)
{
    for (char& c : type)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
    if (has("INT"))
        return false;
    return has("CHAR") || has("CLOB") || has("TEXT") || has("BLOB") || type.empty();
}

}  // namespace

ColumnAppend::ColumnAppend(TMkSqlite& bank, std::string cacheDir) : cacheDir_(std::move(cacheDir))
{
    try {
        before_ = MapMatchingColumns(bank, cacheDir_);
        if (!before_)
            return;
        lastTold_ = before_->maxRowId;
        // Triggers may change any row on an insert or on the import's other
        // writes; a REPLACE conflict clause deletes the rows an insert meets.
        const auto count = [&](const std::string& sql) { return VarToStr(bank.Query(sql)->FieldValue(0)); };
        if (count("SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'trigger') + "
                  "(SELECT count(*) FROM sqlite_temp_master WHERE type = 'trigger') + "
                  "(SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'GameQ' COLLATE NOCASE "
                  "AND instr(upper(sql), 'REPLACE') > 0)") != "0")
            return;
        follow_ = Follow::ReadBack;
        int textColumns = 0;
        for (auto info = bank.Query("PRAGMA table_info(GameQ)"); !info->Eof(); info->Next()) {
            const std::string name = VarToStr(info->FieldValue(1));
            if ((strcasecmp(name.c_str(), "Q") == 0 || strcasecmp(name.c_str(), "spell") == 0) &&
                KeepsText(VarToStr(info->FieldValue(2))))
                ++textColumns;
        }
        if (textColumns == 2 &&
            strcasecmp(VarToStr(bank.Query("PRAGMA encoding")->FieldValue(0)).c_str(), "UTF-8") == 0)
            follow_ = Follow::AsTold;
    } catch (const std::exception&) {
        // No cache to follow: the import goes on without.
        before_.reset();
    }
}

void ColumnAppend::Inserted(std::string_view question, std::string_view spell, int64_t rowId)
{
    if (follow_ != Follow::AsTold)
        return;
    // A rowid that does not rise, or a text the engine would cut at a NUL,
    // is not a row the bank holds as told.
    if (rowId <= lastTold_ || question.find('\0') != std::string_view::npos ||
        spell.find('\0') != std::string_view::npos || !told_.Append(question, spell, 0, rowId)) {
        follow_ = Follow::ReadBack;
        return;
    }
    lastTold_ = rowId;
}

std::shared_ptr<const QuestionColumns> ColumnAppend::AddedRows(TMkSqlite& bank)
{
    const std::string after = " FROM GameQ WHERE rowid > " + std::to_string(before_->maxRowId);
    if (follow_ == Follow::AsTold) {
        // The rows told are the rows added when they are as many: their rowids
        // are all past the cached rows' and all different.
        const size_t added = std::stoull(VarToStr(bank.Query("SELECT count(*)" + after)->FieldValue(0)));
        if (added == told_.RowCount())
            return SortRows(*told_.Finish(), before_->order);
    }
    ColumnsBuilder added;
    const bool read = WalkRows(bank, "SELECT rowid, Q, spell" + after, nullptr,
                               [&](int64_t rowId, uint8_t flags, std::string_view q, std::string_view spell) {
                                   return OrderableRow(flags) && added.Append(q, spell, flags, rowId);
                               });
    return read ? SortRows(*added.Finish(), before_->order) : nullptr;
}

void ColumnAppend::Finish(TMkSqlite& bank)
{
    // A rowid past the largest is not where the engine puts a new row.
    if (!before_ || follow_ == Follow::Never || before_->maxRowId == std::numeric_limits<int64_t>::max())
        return;
    try {
        BankReadTransaction transaction(bank);
        const std::optional<BankStamp> stamp = ReadBankStamp(bank);
        if (!stamp || stamp->device != before_->stamp.device || stamp->inode != before_->stamp.inode ||
            stamp->changeCounter != before_->stamp.changeCounter + 1)
            return;
        const auto added = AddedRows(bank);
        const auto view = added ? WithAddedRows(*before_, *added, *stamp) : nullptr;
        if (!view)
            return;
        HandOff().Offer({before_->cachePath, view->baseStamp, view->stamp, view->order, view->maxRowId,
                         view->digest - view->baseDigest, view->delta});
        if (MakeDirs(cacheDir_.back() == '/' ? cacheDir_.substr(0, cacheDir_.size() - 1) : cacheDir_))
            WriteDeltaFile(ColumnCachePath(bank.dbName, cacheDir_), bank.dbName, *view);
    } catch (const std::exception&) {
        // The next load finds the change as it finds any other program's.
    }
}

}  // namespace ql
