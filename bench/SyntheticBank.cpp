// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/SyntheticBank.h"

#include "bench/RawDb.h"

#include "data/tools/FortuneText.h"
#include "pinyin/IMCode.h"
#include "platform/GbkCodec.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/BankSchema.h"
#include "questionbank/encrypt.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace ql::bench {
namespace {

namespace fs = std::filesystem;

// Converts a UTF-8 literal to GBK, the encoding that every phrase, form and keyword of the bank
// uses.
std::string G(const char* utf8) { return Utf8ToGbk(utf8); }

// Names passed to data::ReadFortuneText, one text per name, all merged into one phrase pool.
const char* const kFortuneFiles[] = {"tang300", "song100", "chinese"};

// A run of ideographs counts as a phrase only if its length is between these bounds, inclusive;
// with them, a phrase is 4 to 14 characters, so 8 to 28 GBK bytes.
constexpr size_t kMinPhraseChars = 4;
constexpr size_t kMaxPhraseChars = 14;

// Runs of CJK ideographs of a readable length, converted to GBK.
void AddPhrases(const std::string& utf8, std::vector<std::string>& phrases)
{
    size_t runStart = 0, runChars = 0;
    // NextCodePoint advances i past one code point, so `at` keeps that code point's start byte for
    // cutting the run later.
    for (size_t i = 0; i < utf8.size();) {
        const size_t at = i;
        const char32_t cp = NextCodePoint(utf8, i);
        // The CJK Unified Ideographs block; any other code point, punctuation included, ends the
        // current run.
        if (cp >= 0x4E00 && cp <= 0x9FFF) {
            if (runChars++ == 0)
                runStart = at;
            continue;
        }
        // A run is cut out only when a non-ideograph follows it, and it is dropped if too short or
        // too long, e.g. a run of 3 or 15 characters.
        if (runChars >= kMinPhraseChars && runChars <= kMaxPhraseChars) {
            std::string gbk = Utf8ToGbk(std::string_view(utf8).substr(runStart, at - runStart));
            // A phrase whose GBK form holds '?' is skipped, so no kept phrase contains that byte.
            if (gbk.find('?') == std::string::npos)
                phrases.push_back(std::move(gbk));
        }
        runChars = 0;
    }
}

// Without fortunes-zh: phrases of random characters of the common GB2312 rows.
void AddRandomPhrases(std::vector<std::string>& phrases)
{
    // The fixed seed gives the same 20000 phrases on every run, keeping benchmark banks
    // comparable.
    std::mt19937 random(7);
    for (int n = 0; n < 20000; ++n) {
        std::string phrase;
        // Length is 4 + r % 11, e.g. r = 25 gives 4 + 3 = 7 characters.
        const size_t chars = kMinPhraseChars + random() % (kMaxPhraseChars - kMinPhraseChars + 1);
        for (size_t k = 0; k < chars; ++k) {
            // Lead byte 0xB0 to 0xD7 and trail byte 0xA1 to 0xFE: two bytes per character, as in
            // the real phrases.
            phrase += static_cast<char>(0xB0 + random() % 40);
            phrase += static_cast<char>(0xA1 + random() % 94);
        }
        phrases.push_back(std::move(phrase));
    }
}

const std::vector<std::string>& Phrases()
{
    // Built once per process on first use. If the texts yield under 1000 phrases, the random ones
    // are appended, so the pool never ends up empty.
    static const std::vector<std::string> phrases = [] {
        std::vector<std::string> all;
        for (const char* name : kFortuneFiles)
            AddPhrases(data::ReadFortuneText(name), all);
        if (all.size() < 1000)
            AddRandomPhrases(all);
        return all;
    }();
    return phrases;
}

// Question forms, "%1" and "%2" standing for two phrases; the answer is a
// further phrase, cut to a name's length for the second form.
struct QuestionForm {
    std::string before, middle, after;
    bool shortAnswer;
};

const std::vector<QuestionForm>& Forms()
{
    // Only the second form sets shortAnswer, and only the fourth has a middle, so it always joins
    // two phrases with a comma.
    static const std::vector<QuestionForm> forms = {
        {G("「"), "", G("」的下一句是?"), false},
        {"", "", G("出自哪位诗人?"), true},
        {G("下列哪一项与「"), "", G("」意思相近?"), false},
        {"", G("，"), G("是什么意思?"), false},
    };
    return forms;
}

const std::string& Comma()
{
    static const std::string comma = G("，");
    return comma;
}

class Connection {
public:
    // Opens without the create flag, so the file must already exist; Write creates it through
    // CreateBank first.
    explicit Connection(const std::string& path) : db_(path, SQLITE_OPEN_READWRITE) { }

    void Exec(const std::string& sql)
    {
        if (sqlite3_exec(db_.Get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail(sql);
    }
    sqlite3* Get() const { return db_.Get(); }
    // Prefixes the message and does not return, so a failed Exec or prepare ends the fill by an
    // exception.
    [[noreturn]] void Fail(const std::string& what) const { db_.Fail("synthetic bank: " + what); }

private:
    RawDb db_;
};

class Statement {
public:
    Statement(Connection& db, const char* sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db.Get(), sql, -1, &stmt_, nullptr) != SQLITE_OK)
            db.Fail(sql);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Insert(const std::string& q, const std::string& a, const std::string& spell)
    {
        // SQLITE_STATIC does not copy the text, so q, a and spell must stay alive until
        // sqlite3_step returns. The temporaries built in FillBank's call live that long.
        sqlite3_bind_text(stmt_, 1, q.data(), static_cast<int>(q.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt_, 2, a.data(), static_cast<int>(a.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt_, 3, spell.data(), static_cast<int>(spell.size()), SQLITE_STATIC);
        if (sqlite3_step(stmt_) != SQLITE_DONE)
            db_.Fail("insert");
        // Reset lets the same prepared statement run again for the next row.
        sqlite3_reset(stmt_);
    }

private:
    Connection& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void FillBank(const std::string& path, size_t count, uint32_t seed)
{
    Connection db(path);
    // A half-written file is never used (it is renamed only when complete),
    // so the journal and syncing are not needed.
    db.Exec("PRAGMA journal_mode=OFF");
    db.Exec("PRAGMA synchronous=OFF");
    db.Exec("DROP INDEX GameQ_Q");  // built once at the end: much faster than row by row
    db.Exec("BEGIN");
    {
        Statement insert(db, "INSERT INTO GameQ (Q,A,spell) VALUES (?,?,?)");
        SyntheticBank questions(seed);
        for (size_t i = 0; i < count; ++i) {
            const SyntheticQuestion q = questions.Next();
            insert.Insert(q.question, Encrypt(q.answer, AnswerKey), TextToSpell(q.question, 0, 255));
        }
    }
    // Rebuilds the index dropped above, inside the same transaction, so the committed file has the
    // full schema.
    db.Exec(std::string(BankSchema::CreateQuestionIndex));
    db.Exec("COMMIT");
}

}  // namespace

// Points at the shared static phrase pool, which outlives every SyntheticBank.
SyntheticBank::SyntheticBank(uint32_t seed) : random_(seed), phrases_(&Phrases()) { }

// The pool holds at least 1000 phrases, so the modulo never divides by zero.
const std::string& SyntheticBank::Phrase() { return (*phrases_)[random_() % phrases_->size()]; }

SyntheticQuestion SyntheticBank::Next()
{
    // Random draws happen in a fixed order per question, so one seed always yields one sequence.
    const QuestionForm& form = Forms()[random_() % Forms().size()];
    SyntheticQuestion q;
    q.question = form.before + Phrase();
    // Half the time two phrases, so that even a 1M bank holds few repeats.
    if (form.middle.empty() && random_() % 2)
        q.question += Comma() + Phrase();
    // Forms with a middle always take a second phrase; those without take one only on the coin
    // toss above.
    if (!form.middle.empty())
        q.question += form.middle + Phrase();
    q.question += form.after;
    q.answer = Phrase();
    if (form.shortAnswer)
        q.answer.resize(2 * (2 + random_() % 2));  // a name of two or three characters
    return q;
}

std::vector<SyntheticQuestion> SyntheticBank::Take(size_t count)
{
    std::vector<SyntheticQuestion> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(Next());
    return out;
}

void SyntheticBank::Write(const std::string& path, size_t count, uint32_t seed)
{
    // Never replaces an existing bank: the caller gets an exception instead.
    if (fs::exists(path))
        throw std::runtime_error("will not overwrite, file exists: " + path);
    const std::string partial = path + ".partial";
    std::error_code ec;
    // Clears a leftover partial file, ignoring errors if there is none.
    fs::remove(partial, ec);
    try {
        CreateBank(partial);
        FillBank(partial, count, seed);
    } catch (...) {
        fs::remove(partial, ec);
        throw;
    }
    // The bank appears under its real name only after it was filled completely.
    fs::rename(partial, path);
}

std::string SyntheticBank::Cached(size_t count)
{
    const char* env = std::getenv("QL_BENCH_BANKS");
    // An unset or empty variable falls back to the folder fixed at build time.
    const fs::path dir = env && *env ? fs::path(env) : fs::path(QL_BENCH_BANK_DIR);
    fs::create_directories(dir);
    // The name changes whenever the generator's output does.
    const std::string path = (dir / ("synthetic-v4-" + std::to_string(count) + ".mdb")).string();
    if (!fs::exists(path))
        Write(path, count);
    return path;
}

std::string SyntheticBank::CommonKeyword() { return G("下一句"); }
std::string SyntheticBank::PoemKeyword() { return G("明月"); }
std::string SyntheticBank::MissingKeyword() { return G("乤乤"); }
std::string SyntheticBank::CommonInitials() { return "XYJ"; }
std::string SyntheticBank::MissingInitials() { return "ZZZZZZZZ"; }

}  // namespace ql::bench
