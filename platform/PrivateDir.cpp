// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivateDir.h"

#include "platform/AppPlaces.h"
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ql {

namespace {

// The characters mkdtemp puts after the prefix.
constexpr size_t kUniqueLength = 6;
// Owner-only read, write and search; FindPrivateDirs compares all permission bits, setuid and
// sticky included, against exactly this mode.
constexpr mode_t kPrivateMode = 0700;
// Group or other write bits; a directory or file with either set is not counted as this user's
// own.
constexpr mode_t kOthersMayWrite = S_IWGRP | S_IWOTH;

// Appends '/' unless the text is empty or already ends in one: "/tmp" becomes "/tmp/", while ""
// stays "" so an absent base stays absent.
std::string WithSlash(std::string dir)
{
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

// A null or empty path is false; stat follows links, so a link to a directory counts here.
bool IsDirectory(const char* path)
{
    struct stat st { };
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The first variable naming an existing directory wins, whoever owns it; its value is returned
// with a trailing '/'.
std::string TempBaseDir()
{
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (IsDirectory(std::getenv(var)))
            return WithSlash(std::getenv(var));
    return IsDirectory("/tmp") ? "/tmp/" : "";
}

// lstat does not follow a link, so a link to a directory fails the S_ISDIR test.
bool IsPrivateDirectory(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & kOthersMayWrite) == 0;
}

// mkdtemp rewrites the trailing X's in place and creates the directory with mode 0700: base
// "/tmp", prefix "ql-" gives "/tmp/ql-XXXXXX", then "/tmp/ql-" plus six characters and a final
// "/".
std::optional<std::string> MakePrivateDir(const std::string& base, const std::string& prefix)
{
    if (base.empty())
        return std::nullopt;
    std::string name = WithSlash(base) + prefix + std::string(kUniqueLength, 'X');
    if (!::mkdtemp(name.data()))
        return std::nullopt;
    return name + "/";
}

std::vector<std::string> FindPrivateDirs(const std::string& base, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(base.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            // Only names exactly prefix plus six characters long qualify: with prefix "ql-", a
            // nine-byte name starting "ql-" is kept, "ql-abc" is not.
            if (name.size() == prefix.size() + kUniqueLength && name.compare(0, prefix.size(), prefix) == 0)
                names.push_back(WithSlash(base) + name);
        }
        ::closedir(dir);
    }
    std::vector<std::string> found;
    for (const std::string& path : names) {
        struct stat st { };
        // Checked with lstat by full path after the listing, so a link or a file bearing the name
        // is skipped.
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 07777) == kPrivateMode)
            found.push_back(path + "/");
    }
    return found;
}

// Errors are swallowed through the error code; a directory that cannot be removed simply stays.
void RemovePrivateDirs(const std::string& base, const std::string& prefix)
{
    for (const std::string& path : FindPrivateDirs(base, prefix)) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);  // never follows a link inside
    }
}

std::string StatePath() { return UserDir("XDG_STATE_HOME", ".local/state"); }

std::optional<std::string> ExistingStateDir()
{
    const std::string dir = StatePath();
    // The trailing '/' is cut so lstat looks at the entry itself; with the slash kept, a link to a
    // directory would be followed.
    if (!IsPrivateDirectory(dir.substr(0, dir.size() - 1)))
        return std::nullopt;
    return dir;
}

std::optional<std::string> StateDir()
{
    // Drops the trailing '/' for the same reason as in ExistingStateDir.
    const std::string dir = StatePath().substr(0, StatePath().size() - 1);
    const std::string base = std::filesystem::path(dir).parent_path().string();
    std::error_code ec;
    // Only the innermost created directory is tightened; failures here are left for mkdir below to
    // report.
    if (!std::filesystem::is_directory(base, ec)) {
        std::filesystem::create_directories(base, ec);
        ::chmod(base.c_str(), kPrivateMode);
    }
    // EEXIST is accepted because the existing entry is examined by lstat next, which rejects a
    // file, a link or another owner's directory.
    if (::mkdir(dir.c_str(), kPrivateMode) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat st { };
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return std::nullopt;
    // A looser mode is tightened, and IsPrivateDirectory then checks again in case chmod failed.
    if ((st.st_mode & 077) != 0)
        ::chmod(dir.c_str(), kPrivateMode);
    if (!IsPrivateDirectory(dir))
        return std::nullopt;
    return dir + "/";
}

bool WriteNewFile(const std::string& path, std::string_view bytes, mode_t mode)
{
    // O_EXCL fails when anything at all has this name, a dangling link included.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.Valid())
        return false;
    // The umask must not take the run bit of a program written here.
    if (::fchmod(fd.Get(), mode) != 0 || !WriteAll(fd.Get(), bytes) || !fd.Close()) {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

namespace {

std::optional<std::string> ReadOwn(const std::string& path, size_t limit, struct stat& st)
{
    // Checks are made on the opened descriptor, so the file examined is the file read; O_NONBLOCK
    // keeps open from hanging on a FIFO, which S_ISREG then rejects.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & kOthersMayWrite) != 0 || size_t(st.st_size) > limit)
        return std::nullopt;
    // Sized from fstat; a file that shrinks meanwhile ends the loop early and resize trims the
    // buffer, and growth is not read.
    std::string bytes(size_t(st.st_size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

std::optional<std::string> ReadOwnFile(const std::string& path, size_t limit)
{
    struct stat st { };
    return ReadOwn(path, limit, st);
}

std::optional<std::string> TakeOwnFile(const std::string& path, size_t limit)
{
    struct stat read { };
    std::optional<std::string> bytes = ReadOwn(path, limit, read);
    struct stat now { };
    // Device and inode must still match what was read; a name swapped meanwhile points elsewhere
    // and is not unlinked.
    if (bytes && ::lstat(path.c_str(), &now) == 0 && now.st_dev == read.st_dev && now.st_ino == read.st_ino)
        ::unlink(path.c_str());
    return bytes;
}

bool ReplaceFileDurably(const std::string& path, std::string_view bytes, mode_t mode)
{
    // The temporary file lies beside the target so rename stays within one filesystem.
    std::string temp = path + ".XXXXXX";
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.Valid())
        return false;
    // fsync before rename, so the new name never points at bytes not yet on disk.
    if (::fchmod(fd.Get(), mode) != 0 || !WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0 || !fd.Close() ||
        ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Flushes the parent so the rename itself survives a crash; a bare file name gives an empty
    // parent, handled as ".".
    SyncDirectory(std::filesystem::path(path).parent_path().string());
    return true;
}

void SyncDirectory(const std::string& dir)
{
    // An empty name means the current directory.
    UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid())
        ::fsync(fd.Get());
}

}  // namespace ql
