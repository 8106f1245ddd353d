// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/HelperCommands.h"

#include "platform/ApplicationDir.h"

#include <filesystem>

namespace ql::cli {

// The first set holds the options that take a value (--bank FILE) and the second the flags
// (--json). qlq checks a command line against these sets before it starts qlq-helper, so they must
// stay in step with the usage and details texts of OcrCommand.
const HelperCommandOptions OcrOptions{{"--bank"}, {"--json"}};
// Both sets are empty, so these commands accept only the options every command has; everything
// else after the command name is positional.
const HelperCommandOptions ReleaseKeyOptions{};
const HelperCommandOptions ReleaseSignOptions{};

std::string QlqProgramDir()
{
    // In the build directory qlq-helper lies beside qlq, so finding a qlq in its own directory
    // means that directory is the answer.
    const std::string here = ApplicationDir();
    if (std::filesystem::exists(here + "qlq"))
        return here;
    // When installed, QL_BINDIR_FROM_HELPER is a path relative to qlq-helper's directory that
    // leads to qlq's. lexically_normal folds the ".." parts without touching the file system, and
    // the appended "/" keeps the result ending in '/' as callers expect.
    return std::filesystem::path(here + QL_BINDIR_FROM_HELPER "/").lexically_normal().string();
}

// Only the texts are fixed here and the run function comes from the caller. That lets qlq register
// a run that forwards to qlq-helper and qlq-helper register the real one, while both show the same
// usage and help.
Command OcrCommand(CommandRun run)
{
    // The fields follow Command's order: name, usage, summary, details, then run.
    return {
        "ocr",
        "ocr [--bank FILE] [--json] [--] IMAGE...",
        "Reads the question in each picture (a screenshot of the game's quiz panel or of its question)"
        " and lists up to 5 best-matching questions of the bank with their answers, best first.",
        "  --bank FILE  the question bank (default: GameData.mdb beside qlq; installed,\n"
        "               the user's own ~/.local/share/qlquery/GameData.mdb)\n"
        "  --json       one JSON object a line per hit, keys in this order:\n"
        "               {\"question\": ..., \"answer\": ..., \"spell\": ..., \"score\": 0 to 1,\n"
        "                \"option\": label of the option showing the answer (\"B\"), or null}\n\n"
        "Pictures: PNG, JPEG, BMP, TIFF, GIF, WebP or PNM. Standard output has one line per hit,\n"
        "\"N)question<TAB>answer\" (or the JSON); the text read goes to standard error, after the\n"
        "picture's name when there are several. A panel's header (stage, number, seconds left) and\n"
        "options (A、 A. A: A) or ①..., in a grid or a column) are not taken for the question, and\n"
        "the question is found inside the text read whatever surrounds it: OCR misreads some\n"
        "characters, so the questions sharing the most rare characters with it are aligned against\n"
        "its best stretch; where OCR hesitated over a character, its likely alternatives count\n"
        "too. A question read with a few characters wrong is listed alone when it stands well\n"
        "ahead of every other. Exit 0 when every picture matched, 1 when one holds no text or\n"
        "nothing matches well enough, 2 when one is missing or unreadable (the others are still\n"
        "read).",
        std::move(run),
    };
}

// "new" in the usage is a literal word the command expects before SECRETFILE, not an option.
Command ReleaseKeyCommand(CommandRun run)
{
    return {
        "release-key",
        "release-key new [--] SECRETFILE",
        "Makes a new release signing key in SECRETFILE (owner only, never overwritten) and prints its public key.",
        "  Standard output: the public key, standard base64 of 32 bytes, for the build's\n"
        "  QL_RELEASE_PUBLIC_KEY or the program's QLQUERY_UPDATE_KEY. Keep SECRETFILE\n"
        "  out of every repository; sign releases with qlq release-sign.",
        std::move(run),
    };
}

Command ReleaseSignCommand(CommandRun run)
{
    // The details describe what the run function does with FILE; the behaviour lives in that
    // function, so these texts must be changed together with it.
    return {
        "release-sign",
        "release-sign [--] SECRETFILE FILE",
        "Signs FILE (a release information file) with the secret key and writes FILE.sig.",
        "  FILE.sig holds the Ed25519 signature of FILE's exact bytes in standard base64\n"
        "  on one line; publish it beside FILE. Standard output: the path of FILE.sig.\n"
        "  FILE must end in CR LF (the program drops a file's last two characters);\n"
        "  a warning on standard error when no #url is named qlquery, so that another\n"
        "  executable of the release would replace the program.",
        std::move(run),
    };
}

}  // namespace ql::cli
