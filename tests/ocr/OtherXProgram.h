// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Another program on the test's X display, with a connection of its own, to
// see which keys this one holds: X refuses a key one client holds to any other.

#include "tests/ocr/XTestSession.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace ql::test {

class OtherProgram {
public:
    OtherProgram() : c_(xcb_connect(TestSession->Display().c_str(), nullptr), &xcb_disconnect)
    {
        EXPECT_EQ(xcb_connection_has_error(c_.get()), 0);
    }

    // Tries to take the key of that letter with the modifiers.
    bool Grab(char letter, std::uint16_t modifiers)
    {
        const xcb_setup_t* setup = xcb_get_setup(c_.get());
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(c_.get(), xcb_get_keyboard_mapping(c_.get(), setup->min_keycode, count),
                                           nullptr),
            &std::free);
        xcb_keycode_t keycode = 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int k = 0; k < count * mapping->keysyms_per_keycode && !keycode; ++k)
            if (syms[k] == static_cast<xcb_keysym_t>(letter))
                keycode = static_cast<xcb_keycode_t>(setup->min_keycode + k / mapping->keysyms_per_keycode);
        EXPECT_NE(keycode, 0);
        xcb_generic_error_t* error =
            xcb_request_check(c_.get(), xcb_grab_key_checked(c_.get(), 0, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                                             XCB_GRAB_MODE_ASYNC));
        const bool grabbed = error == nullptr;
        std::free(error);
        return grabbed;
    }

private:
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c_;
};

}  // namespace ql::test
