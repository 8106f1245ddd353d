// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IniFile.h"

#include "platform/FileDescriptor.h"
#include "platform/GbkChar.h"
#include "platform/TextTrim.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ql {
namespace {

// ---- reading and writing whole files -------------------------------------

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadAll(const std::string& path, std::string& out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return ReadResult::Failed;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

// Links followed before a chain is taken for a loop.
constexpr int MaxLinkHops = 40;

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where a write of path goes. A link the user made stays a link and its file
// is replaced: every link of the chain and the file at its end belong to the
// user running the program (managed dotfiles). Any other link is not written
// through (as root that could change any file): the refusal says why.
struct WriteTarget {
    std::string path;
    std::string refusal;
};

WriteTarget TargetOf(const std::string& path)
{
    const uid_t me = ::geteuid();
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat st { };
        if (::lstat(current.c_str(), &st) != 0) {
            if (hops == 0)
                return {path, {}};  // a new file
            return {{}, "it is a symbolic link to " + current + ", which does not exist"};
        }
        if (!S_ISLNK(st.st_mode)) {
            if (hops > 0 && st.st_uid != me)
                return {{}, "it is a symbolic link to " + current + ", which belongs to another user"};
            return {current, {}};
        }
        if (st.st_uid != me)
            return {{},
                    hops == 0 ? "it is a symbolic link that belongs to another user"
                              : "it is a symbolic link through " + current + ", which belongs to another user"};
        if (hops == MaxLinkHops)
            return {{}, "it is a symbolic link that leads round in a loop"};
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (n <= 0 || size_t(n) >= sizeof buffer)
            return {{}, "its symbolic link cannot be read"};
        const std::string next(buffer, size_t(n));
        current = next.front() == '/' ? next : DirectoryOf(current) + next;
    }
}

// Opens a new, uniquely named file next to target.
int CreateSibling(const std::string& target, std::string& name)
{
    static std::atomic<unsigned> counter{0};
    const auto slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = dir + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        // 0666 lets the umask decide, as for any newly created file.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The fallback when no file can be made beside the target (a directory the
// user may not write, holding a file the user may; or a name too long for
// the temporary name): the content is written over the old one. Not atomic,
// but a writable file is still saved.
bool OverwriteInPlace(const std::string& target, const std::string& bytes)
{
    // The target is the end of any link chain, already checked: a link put in
    // its place since is not followed.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Truncated after the write rather than on opening, so a write that fails
    // at once leaves the old content.
    bool ok = WriteAll(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
    const int saved = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok && errno == 0)
        errno = saved;
    return ok;
}

// Replaces the file's content as one step: a reader sees the old or the new
// content, never a part, and a failure (full disk, say) leaves the old one.
bool ReplaceFile(const std::string& target, const std::string& bytes)
{
    struct stat old { };
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return false;

    std::string tmp;
    const int fd = CreateSibling(target, tmp);
    if (fd < 0)
        return exists && OverwriteInPlace(target, bytes);
    bool ok = WriteAll(fd, bytes);
    if (ok && exists) {
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only root may give the file away; keeping our own ownership is fine.
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
    }
    return ok;
}

// ---- parsing ---------------------------------------------------------------

// Blanks around names and values go, and the CR of a CR LF line end.
std::string_view Trim(std::string_view s) { return TrimBytes(s, " \t\r"); }

// Names match without regard to ASCII case; the second byte of a GBK
// character may look like a letter and is compared as it is.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && GbkUpperAscii(a) == GbkUpperAscii(b);
}

enum class LineKind { Blank, Comment, Section, Entry };

struct Line {
    size_t start = 0;  // first byte
    size_t end = 0;    // end of the text, before "\r\n" or "\n"
    size_t next = 0;   // first byte of the next line
    LineKind kind = LineKind::Blank;
    std::string_view name;   // section name, or the key of an entry
    std::string_view value;  // the entry's value, trimmed
};

Line ParseLine(std::string_view content, size_t start)
{
    Line line;
    line.start = start;
    const size_t nl = content.find('\n', start);
    line.next = nl == std::string_view::npos ? content.size() : nl + 1;
    line.end = nl == std::string_view::npos ? content.size() : nl;
    if (line.end > start && content[line.end - 1] == '\r')
        --line.end;
    const std::string_view text = Trim(content.substr(start, line.end - start));
    if (text.empty()) {
        line.kind = LineKind::Blank;
    } else if (text.front() == ';') {
        line.kind = LineKind::Comment;
    } else if (text.front() == '[') {
        line.kind = LineKind::Section;
        const size_t close = text.find(']');
        line.name = Trim(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    } else {
        line.kind = LineKind::Entry;
        const size_t eq = text.find('=');
        line.name = Trim(text.substr(0, eq));
        line.value = eq == std::string_view::npos ? std::string_view() : Trim(text.substr(eq + 1));
    }
    return line;
}

std::vector<Line> ParseLines(std::string_view content)
{
    std::vector<Line> lines;
    for (size_t pos = 0; pos < content.size();) {
        lines.push_back(ParseLine(content, pos));
        pos = lines.back().next;
    }
    return lines;
}

// Where a key is, or where it would go.
struct Location {
    std::optional<size_t> section;  // index of the section's header line
    std::optional<size_t> key;      // index of the key's line
    size_t lastInSection = 0;       // last header or entry line of the section
};

Location Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    Location loc;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.kind == LineKind::Section) {
            if (loc.section)
                break;
            if (SameName(l.name, section))
                loc.section = loc.lastInSection = i;
        } else if (loc.section && l.kind == LineKind::Entry) {
            loc.lastInSection = i;
            if (!loc.key && SameName(l.name, key))
                loc.key = i;
        }
    }
    return loc;
}

std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// New lines follow the file's own line ends.
std::string_view LineEnd(std::string_view content)
{
    const size_t nl = content.find('\n');
    return nl != std::string_view::npos && nl > 0 && content[nl - 1] == '\r' ? "\r\n" : "\n";
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string WithKey(const std::string& content, std::string_view section, std::string_view key, std::string_view value)
{
    const std::vector<Line> lines = ParseLines(content);
    const Location loc = Locate(lines, section, key);
    const std::string_view eol = LineEnd(content);
    std::string out;
    if (loc.key) {
        const Line& l = lines[*loc.key];
        out.append(content, 0, l.start);
        out.append(l.name).append("=").append(value);
        out.append(content, l.end, std::string::npos);
    } else if (loc.section) {
        const Line& after = lines[loc.lastInSection];
        out.append(content, 0, after.next);
        // The last line of the file had no line end (a lone CR at its end is none).
        if (after.next == content.size() && content.back() != '\n')
            out.append(eol);
        out.append(key).append("=").append(value).append(eol);
        out.append(content, after.next, std::string::npos);
    } else {
        out = content;
        if (!out.empty() && out.back() != '\n')
            out.append(eol);
        out.append("[").append(section).append("]").append(eol);
        out.append(key).append("=").append(value).append(eol);
    }
    return out;
}

}  // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) { }

std::optional<std::string> IniFile::ReadString(std::string_view section, std::string_view key) const
{
    std::string content;
    if (ReadAll(fileName_, content) != ReadResult::Ok)
        return std::nullopt;
    const std::vector<Line> lines = ParseLines(content);
    const Location loc = Locate(lines, section, key);
    if (!loc.key)
        return std::nullopt;
    return std::string(Unquote(lines[*loc.key].value));
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // A line break would split the entry and corrupt the file's structure.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos || Trim(key).empty() ||
        key.front() == ';' || key.front() == '[') {
        errno = EINVAL;
        return false;
    }
    refusal_.clear();
    const WriteTarget target = TargetOf(fileName_);
    if (!target.refusal.empty()) {
        refusal_ = target.refusal;
        errno = EPERM;
        return false;
    }
    std::string content;
    if (ReadAll(target.path, content) == ReadResult::Failed)
        return false;
    return ReplaceFile(target.path, WithKey(content, section, key, value));
}

}  // namespace ql
