// SPDX-License-Identifier: GPL-3.0-or-later
// makebank: builds the sample question bank from poem fortune files and a
// hand-written question file, through the tool's own import code.
//
//   makebank OUTPUT QUESTIONS_TXT POEM_FILE...
//
// The bank is made under a temporary name beside OUTPUT and renamed at the
// end, so a failed run never leaves a half-made bank behind.
#include "data/tools/PoemQuestions.h"
#include "import/QuestionImport.h"
#include "questionbank/BankDatabase.h"
#include "sqlite/MkSqLite3.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The poem questions as a question file (UTF-8; the import converts it).
void WritePoemQuestionFile(const std::string& path, const std::vector<std::string>& poemFiles)
{
    ql::data::PoemQuestions poems;
    for (const auto& file : poemFiles)
        poems.AddFortunes(ReadAll(file));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& q : poems.Questions())
        out << q.question << '|' << q.answer << '\n';
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

void Import(ql::QuestionImport& import, const std::string& file)
{
    const ql::ImportStepResult r = import.ImportToPreview(file);
    if (!r.ok())
        throw std::runtime_error(file + ": " + r.message);
}

void RemoveQuietly(const fs::path& p)
{
    std::error_code ec;
    fs::remove(p, ec);
}

int Run(const fs::path& output, const std::string& questions, const std::vector<std::string>& poemFiles)
{
    const fs::path temp = output.string() + ".tmp";
    const fs::path poemQuestions = output.string() + ".poems.txt";
    RemoveQuietly(temp);
    WritePoemQuestionFile(poemQuestions, poemFiles);

    ql::QuestionImport import;
    // The hand-written questions first, so that they win over generated ones.
    Import(import, questions);
    Import(import, poemQuestions);
    {
        auto bank = ql::CreateBank(temp);
        const ql::ImportStepResult r = import.SavePreview(*bank);
        if (!r.ok())
            throw std::runtime_error(r.message);
        bank->Close();
    }
    RemoveQuietly(poemQuestions);
    fs::rename(temp, output);

    const auto& s = import.Summary();
    std::cout << output.filename().string() << ": " << s.inserted << " questions (" << s.rowsRead << " read, "
              << s.alreadyInBank << " already there, " << s.skippedLines << " lines skipped)\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: makebank OUTPUT QUESTIONS_TXT POEM_FILE...\n";
        return 2;
    }
    const fs::path output = argv[1];
    try {
        return Run(output, argv[2], std::vector<std::string>(argv + 3, argv + argc));
    } catch (const std::exception& e) {
        RemoveQuietly(output.string() + ".tmp");
        RemoveQuietly(output.string() + ".poems.txt");
        std::cerr << "makebank: " << e.what() << "\n";
        return 1;
    }
}
