// SPDX-License-Identifier: GPL-3.0-or-later
// ql_kwin_keys: key presses into KWin through its fake-input protocol
// (org_kde_kwin_fake_input), the way in that KWin offers where wtype's
// virtual keyboard is not. KWin reads the keys with its own keymap (us).
//   ql_kwin_keys type TEXT       letters, digits, space and a few signs
//   ql_kwin_keys key ctrl+alt+q  one key with modifiers (xkb-like names)
//   ql_kwin_keys hold            keeps a fake device on the seat until killed
#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input* fake;

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener RegistryListener = {Global, GlobalRemove};

static const struct {
    const char* name;
    int code;
} Names[] = {
    {"return", KEY_ENTER},   {"enter", KEY_ENTER},   {"escape", KEY_ESC},
    {"tab", KEY_TAB},        {"space", KEY_SPACE},   {"backspace", KEY_BACKSPACE},
    {"ctrl", KEY_LEFTCTRL},  {"alt", KEY_LEFTALT},   {"shift", KEY_LEFTSHIFT},
    {"super", KEY_LEFTMETA}, {"logo", KEY_LEFTMETA}, {"f1", KEY_F1},
    {"f2", KEY_F2},          {"f3", KEY_F3},         {"f4", KEY_F4},
    {"f5", KEY_F5},          {"f6", KEY_F6},         {"f7", KEY_F7},
    {"f8", KEY_F8},          {"f9", KEY_F9},         {"f10", KEY_F10},
    {"f11", KEY_F11},        {"f12", KEY_F12},
};

static const int Letters[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
static const int Digits[10] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};

// The key code of one character (shift: whether it needs Shift); -1 when unknown.
static int CodeOf(char c, int* shift)
{
    *shift = 0;
    if (c >= 'a' && c <= 'z')
        return Letters[c - 'a'];
    if (c >= 'A' && c <= 'Z') {
        *shift = 1;
        return Letters[c - 'A'];
    }
    if (c >= '0' && c <= '9')
        return Digits[c - '0'];
    switch (c) {
    case ' ': return KEY_SPACE;
    case '-': return KEY_MINUS;
    case '.': return KEY_DOT;
    case '%': *shift = 1; return KEY_5;
    default: return -1;
    }
}

static int CodeOfName(const char* name)
{
    for (size_t i = 0; i < sizeof Names / sizeof Names[0]; ++i)
        if (strcasecmp(Names[i].name, name) == 0)
            return Names[i].code;
    int shift = 0;
    return strlen(name) == 1 ? CodeOf(name[0], &shift) : -1;
}

static void Press(int code, int down) { org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)code, down ? 1 : 0); }

// Each key in its own frame: KWin handles them as typed, one after another.
static void Pause(struct wl_display* display)
{
    wl_display_roundtrip(display);
    struct timespec ts = {0, 15 * 1000 * 1000};
    nanosleep(&ts, NULL);
}

int main(int argc, char** argv)
{
    const int hold = argc == 2 && strcmp(argv[1], "hold") == 0;
    if (!hold && (argc != 3 || (strcmp(argv[1], "type") != 0 && strcmp(argv[1], "key") != 0))) {
        fprintf(stderr, "usage: ql_kwin_keys type TEXT | key MOD+...+KEY | hold\n");
        return 2;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "cannot connect to the Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, NULL);
    wl_display_roundtrip(display);
    if (!fake) {
        fprintf(stderr, "the compositor offers no org_kde_kwin_fake_input version 4\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake, "qlQuery tests", "typing into the window under test");
    if (hold) {
        // Keeps a fake keyboard on the seat, so clients have bound theirs
        // before the first key of a later call arrives.
        while (wl_display_dispatch(display) >= 0) { }
        return 0;
    }
    if (strcmp(argv[1], "type") == 0) {
        for (const char* c = argv[2]; *c; ++c) {
            int shift = 0;
            const int code = CodeOf(*c, &shift);
            if (code < 0) {
                fprintf(stderr, "cannot type '%c'\n", *c);
                return 1;
            }
            if (shift)
                Press(KEY_LEFTSHIFT, 1);
            Press(code, 1);
            Press(code, 0);
            if (shift)
                Press(KEY_LEFTSHIFT, 0);
            Pause(display);
        }
    } else {
        int codes[8];
        int n = 0;
        char keys[256];
        snprintf(keys, sizeof keys, "%s", argv[2]);
        for (char* part = strtok(keys, "+"); part && n < 8; part = strtok(NULL, "+")) {
            codes[n] = CodeOfName(part);
            if (codes[n] < 0) {
                fprintf(stderr, "unknown key %s\n", part);
                return 1;
            }
            ++n;
        }
        for (int i = 0; i < n; ++i) {
            Press(codes[i], 1);
            Pause(display);
        }
        for (int i = n - 1; i >= 0; --i) {
            Press(codes[i], 0);
            Pause(display);
        }
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
