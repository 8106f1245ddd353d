// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A library loaded through the system loader when a part of the program first
// needs it, not with the program: the SQLite engine (a file the user may
// choose), and the big ones most runs never use (text recognition, HTTP).

#include <string>

namespace ql {

// Owns one dlopen handle; dlclose when it goes.
class SharedLibrary {
public:
    // Where the library's own references to symbols are looked up first.
    // Standard: the program and everything loaded with it, as usual (a
    // program may replace a library's functions). OwnFirst: the library
    // itself and its own dependencies; for a self-contained C library whose
    // many references to its own functions (tables of function pointers)
    // would each walk the program's fifty-odd libraries first. (Not under
    // the sanitizers, whose replacements must be found first.)
    enum class Lookup { Standard, OwnFirst };

    SharedLibrary() = default;
    // Loads the file (a path, or a library name the loader looks up);
    // Get() is null when it failed.
    explicit SharedLibrary(const std::string& path, Lookup lookup = Lookup::Standard);
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    void* Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Address of an exported symbol (of the library or of one it loaded), or null.
    void* Symbol(const char* name) const;
    // The same as a function pointer of type F: Function<int (*)(int)>("abs").
    template <class F>
    F Function(const char* name) const
    {
        return reinterpret_cast<F>(Symbol(name));
    }
    // Sets function to the symbol; whether it was found. Tables of functions
    // are filled with these, joined by & so every name is looked up.
    template <class F>
    bool Find(F& function, const char* name) const
    {
        function = Function<F>(name);
        return function != nullptr;
    }

private:
    void* handle_ = nullptr;
};

}  // namespace ql
