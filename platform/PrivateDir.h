// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Places only this user can write: private temporary directories made fresh
// for one use, and the state directory for what must outlive a run. Nothing
// here trusts a fixed name in a directory that other users can write into.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ql {

// Where temporary directories go: $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp
// (the first that is a directory). Ends with '/'; empty when none is.
std::string TempBaseDir();

// True when the path is a directory itself (not a link to one), owned by
// the effective user, that no group or other user can write into.
bool IsPrivateDirectory(const std::string& path);

// A new directory "<base><prefix>XXXXXX/" of mode 0700 made with mkdtemp;
// nothing when it cannot be made.
std::optional<std::string> MakePrivateDir(const std::string& base, const std::string& prefix);

// The directories of `base` that MakePrivateDir made with this prefix for
// this user (each ending with "/"); a directory of another user, one others
// could enter, a link or a file with such a name is not among them.
std::vector<std::string> FindPrivateDirs(const std::string& base, const std::string& prefix);
// Removes those directories with their contents.
void RemovePrivateDirs(const std::string& base, const std::string& prefix);

// "$XDG_STATE_HOME/qlquery/" (default "~/.local/state/qlquery/", the one
// rule of AppPlaces' UserDir), made with mode 0700 when missing. Nothing when
// it is not this user's private directory (another owner, a link, writable
// by others after trying to tighten it).
std::optional<std::string> StateDir();
// The same when it exists already; nothing is made.
std::optional<std::string> ExistingStateDir();
// Its path, whatever is there.
std::string StatePath();

// Creates a file that did not exist (O_EXCL|O_NOFOLLOW: never through a
// link, never another's file) with the mode and the bytes; a file that
// cannot be written whole is removed again. False on any failure.
bool WriteNewFile(const std::string& path, std::string_view bytes, mode_t mode);

// The bytes of a regular file of this user, not read through a link and
// not writable by others; nothing when it is missing, someone else's, or
// larger than the limit.
std::optional<std::string> ReadOwnFile(const std::string& path, size_t limit);
// ReadOwnFile, then removes the file when its name still names the file that
// was read (a name swapped meanwhile for a link or another file is left).
std::optional<std::string> TakeOwnFile(const std::string& path, size_t limit);

// Writes the file through a new file beside it renamed over it, flushed to
// disk before and after the rename: a reader sees the old or the new bytes,
// also after a crash. False on failure (the old file then stays).
bool ReplaceFileDurably(const std::string& path, std::string_view bytes, mode_t mode);

// Flushes a directory's entries (renames, links, removals) to disk.
void SyncDirectory(const std::string& dir);

}  // namespace ql
