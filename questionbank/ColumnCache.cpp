#include "questionbank/ColumnCache.h"

#include "platform/AppPlaces.h"
#include "platform/FileDescriptor.h"
#include "sqlite/MkSqLite3.h"
#include "sqlite/MkSqLite3Api.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ql {
namespace {

constexpr char Magic[8] = {'Q', 'L', 'Q', 'C', 'O', 'L', 'S', '\n'};
constexpr uint32_t FormatVersion = 1;
constexpr uint32_t ByteOrderMark = 0x01020304;
constexpr size_t SectionAlignment = 64;

// The engine's header: "SQLite format 3\0", the write and read versions at
// 18 and 19 (2 = write-ahead log), the change counter at 24 (big-endian).
constexpr size_t EngineHeaderBytes = 100;
constexpr char EngineMagic[] = "SQLite format 3";
constexpr size_t WriteVersionAt = 18, ReadVersionAt = 19, ChangeCounterAt = 24;
constexpr unsigned char WalVersion = 2;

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
};

// Where each part lies in the file, following the header and the bank path.
struct Layout {
    uint64_t questionOffsets, spellOffsets, rowIds, nullFlags, questionBytes, spellBytes, end;
};

uint64_t Align(uint64_t at) { return (at + SectionAlignment - 1) / SectionAlignment * SectionAlignment; }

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
    l.end = l.spellBytes + h.spellBytes;
    return l;
}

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

// Writes the columns into a new file beside cachePath and renames it there.
bool WriteColumnCache(const std::string& cachePath, const std::string& bankPath, const CachedColumns& cached)
{
    const QuestionColumns& c = *cached.columns;
    FileHeader h{};
    std::memcpy(h.magic, Magic, sizeof Magic);
    h.version = FormatVersion;
    h.byteOrder = ByteOrderMark;
    h.device = cached.stamp.device;
    h.inode = cached.stamp.inode;
    h.size = cached.stamp.size;
    h.mtimeNs = cached.stamp.mtimeNs;
    h.changeCounter = cached.stamp.changeCounter;
    h.pathBytes = static_cast<uint32_t>(bankPath.size());
    h.rows = c.RowCount();
    h.questionBytes = c.Questions().Size();
    h.spellBytes = c.Spells().Size();
    const Layout l = LayoutOf(h);
    h.fileBytes = l.end;

    std::string temp = cachePath + ".XXXXXX";
    UniqueFd fd(mkstemp(temp.data()));
    if (fd.Get() < 0)
        return false;
    const uint64_t offsetBytes = (h.rows + 1) * sizeof(uint32_t);
    const auto& parts = c.RawParts();
    const bool written = ftruncate(fd.Get(), static_cast<off_t>(l.end)) == 0 &&
                         WriteAt(fd.Get(), &h, sizeof h, 0) &&
                         WriteAt(fd.Get(), bankPath.data(), bankPath.size(), sizeof h) &&
                         WriteAt(fd.Get(), parts.questionOffsets, offsetBytes, l.questionOffsets) &&
                         WriteAt(fd.Get(), parts.spellOffsets, offsetBytes, l.spellOffsets) &&
                         WriteAt(fd.Get(), parts.rowIds, h.rows * sizeof(int64_t), l.rowIds) &&
                         WriteAt(fd.Get(), parts.nullFlags, h.rows, l.nullFlags) &&
                         WriteAt(fd.Get(), parts.questionBytes, h.questionBytes, l.questionBytes) &&
                         WriteAt(fd.Get(), parts.spellBytes, h.spellBytes, l.spellBytes);
    if (!written || rename(temp.c_str(), cachePath.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Every row's offsets rise and stay inside its column, so no row reaches
// outside the mapped file whatever the file holds.
bool OffsetsHold(const uint32_t* offsets, uint64_t rows, uint64_t bytes)
{
    if (offsets[0] != 0 || offsets[rows] != bytes)
        return false;
    bool falling = false;
    for (uint64_t i = 0; i < rows; ++i)
        falling |= offsets[i] > offsets[i + 1];
    return !falling;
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
    struct stat st{};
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
        } catch (...) {
        }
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
    UniqueFd fd(open(cachePath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st{};
    if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0 || static_cast<uint64_t>(st.st_size) < sizeof(FileHeader))
        return nullptr;
    const auto fileBytes = static_cast<size_t>(st.st_size);
    void* mapped = mmap(nullptr, fileBytes, PROT_READ, MAP_SHARED, fd.Get(), 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    std::shared_ptr<const void> owner(mapped, [fileBytes](const void* p) { munmap(const_cast<void*>(p), fileBytes); });
    const auto* base = static_cast<const char*>(mapped);

    FileHeader h;
    std::memcpy(&h, base, sizeof h);
    const std::string path = AbsolutePath(bankPath);
    // Every size is checked against the file before a layout is worked out
    // from them, so that no sum can wrap.
    constexpr uint64_t MaxRows = uint64_t{1} << 40;
    if (std::memcmp(h.magic, Magic, sizeof Magic) != 0 || h.version != FormatVersion || h.byteOrder != ByteOrderMark ||
        h.fileBytes != fileBytes || h.rows > MaxRows || h.pathBytes > fileBytes || h.questionBytes > fileBytes ||
        h.spellBytes > fileBytes || LayoutOf(h).end != fileBytes || h.pathBytes != path.size() ||
        std::memcmp(base + sizeof h, path.data(), path.size()) != 0)
        return nullptr;
    const Layout l = LayoutOf(h);

    QuestionColumns::Parts parts;
    parts.rows = h.rows;
    parts.questionOffsets = reinterpret_cast<const uint32_t*>(base + l.questionOffsets);
    parts.spellOffsets = reinterpret_cast<const uint32_t*>(base + l.spellOffsets);
    parts.rowIds = reinterpret_cast<const int64_t*>(base + l.rowIds);
    parts.nullFlags = reinterpret_cast<const uint8_t*>(base + l.nullFlags);
    parts.questionBytes = base + l.questionBytes;
    parts.spellBytes = base + l.spellBytes;
    if (!OffsetsHold(parts.questionOffsets, h.rows, h.questionBytes) ||
        !OffsetsHold(parts.spellOffsets, h.rows, h.spellBytes))
        return nullptr;
    parts.owner = std::move(owner);

    auto cached = std::make_shared<CachedColumns>();
    cached->stamp = {h.device, h.inode, h.size, h.mtimeNs, h.changeCounter};
    cached->columns = std::make_shared<const QuestionColumns>(std::move(parts));
    return cached;
}

std::shared_ptr<const CachedColumns> MapMatchingColumns(TMkSqlite& bank, const std::string& cacheDir)
{
    BankReadTransaction transaction(bank);
    const std::optional<BankStamp> stamp = ReadBankStamp(bank);
    if (!stamp)
        return nullptr;
    auto mapped = MapColumnCache(ColumnCachePath(bank.dbName, cacheDir), bank.dbName);
    return mapped && mapped->stamp == *stamp ? mapped : nullptr;
}

std::shared_ptr<const CachedColumns> LoadColumns(TMkSqlite& bank, const std::string& cacheDir, uint64_t minBankBytes,
                                                 const std::atomic<bool>* stop)
{
    const std::string cachePath = ColumnCachePath(bank.dbName, cacheDir);
    auto cached = std::make_shared<CachedColumns>();
    {
        BankReadTransaction transaction(bank);
        const std::optional<BankStamp> stamp = ReadBankStamp(bank);
        if (!stamp || stamp->size < minBankBytes)
            return nullptr;
        if (auto mapped = MapColumnCache(cachePath, bank.dbName); mapped && mapped->stamp == *stamp)
            return mapped;
        const std::optional<std::string> order = SearchOrderOf(bank);
        if (!order)
            return nullptr;
        cached->stamp = *stamp;
        cached->columns = ReadQuestionColumns(bank, *order, stop);
        if (!cached->columns)
            return nullptr;
    }
    if (!MakeDirs(cacheDir.back() == '/' ? cacheDir.substr(0, cacheDir.size() - 1) : cacheDir) ||
        !WriteColumnCache(cachePath, AbsolutePath(bank.dbName), *cached))
        return cached;
    // The file's pages are the page cache's, shared and given back under
    // pressure; the copy just read is not kept.
    if (auto mapped = MapColumnCache(cachePath, bank.dbName); mapped && mapped->stamp == cached->stamp)
        return mapped;
    return cached;
}

}  // namespace ql
