// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace ql {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// True for GCC's ASan/TSan macros or Clang's ASan/TSan/MSan features; OwnFirst then falls back to
// standard lookup.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// RTLD_NOW resolves every reference at load, so a missing one fails dlopen; RTLD_LOCAL keeps the
// library's symbols from serving libraries loaded later.
int OpenFlags(SharedLibrary::Lookup lookup)
{
    const int flags = RTLD_NOW | RTLD_LOCAL;
    return lookup == SharedLibrary::Lookup::OwnFirst && !kSanitized ? flags | RTLD_DEEPBIND : flags;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& path, Lookup lookup) : handle_(dlopen(path.c_str(), OpenFlags(lookup)))
{ }

SharedLibrary::~SharedLibrary()
{
    if (handle_)
        dlclose(handle_);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) { }

// Closes the handle held before taking over the other's; moving onto itself changes nothing.
SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    if (this != &other) {
        if (handle_)
            dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

// An empty object gives null without calling dlsym.
void* SharedLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace ql
