// SPDX-License-Identifier: GPL-3.0-or-later
// Reading questions off pictures: accuracy on rendered quiz panels and
// single lines (the poem bank cut to its first million questions; for the
// lines also what is offered when the bank lacks the question), hotkey to
// answer in the window with the model loaded, and qlq ocr beside the
// tesseract program on the same panel picture at 1M and 4M questions.
// Prints tables; see bench/README.md.
#include "app/config.h"
#include "app/gui/ScreenReadAction.h"
#include "app/gui/TFrmqlQuery.h"
#include "app/gui/WebPane.h"
#include "bench/SyntheticBank.h"
#include "ocr/BankQuestionTexts.h"
#include "ocr/OcrLookup.h"
#include "ocr/RecognizedText.h"
#include "ocr/gui/QtPicture.h"
#include "platform/GbkCodec.h"
#include "platform/qt/WebEngineSetup.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/BankFile.h"
#include "questionbank/encrypt.h"
#include "sqlite/MkSqLite3.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/RunProcess.h"
#include "tests/support/PanelPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextPicture.h"

#include <QApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace ql::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Wall milliseconds since start, taken on the steady clock so that a change of the system clock
// during a run cannot shift a reading.
double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the calling thread alone, in milliseconds, so that work other threads do at the same
// time is not counted; for example tv_sec 2 and tv_nsec 500000000 give 2000 + 500 = 2500 ms.
double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// CPU time of every thread of the process, for spans where work may leave the calling thread, as
// in HotkeyToAnswer.
double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Takes the samples by value, so sorting leaves the caller's order alone; for an even count it
// returns the upper of the two middle values ({1,2,3,4} gives v[2] = 3), and an empty vector gives
// 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Faces and FaceNames line up by index, so the k % 3 that picks a picture's face also names it in
// a miss line.
const char* const Faces[] = {test::FontSansFile, test::FontSongFile, test::FontKaiFile};
const char* const FaceNames[] = {"sans", "song", "kai"};
// Inclusive range of text sizes, ten sizes in all, that StyleFor steps through.
constexpr int MinPixels = 15;
constexpr int MaxPixels = 24;

// The picture of the k-th sampled question: faces, sizes, boxes, noise and
// layout labels taken in turn, so every mix occurs.
test::TextPicture StyleFor(size_t k, const std::string& questionUtf8)
{
    test::TextPicture p;
    // k % 3 chooses no label, the "题目：" label or a numbered one whose number k % 20 + 1 runs from
    // 1 to 20.
    const int labels = static_cast<int>(k % 3);
    const QString label = labels == 0   ? QString()
                          : labels == 1 ? QStringLiteral("题目：")
                                        : QStringLiteral("第%1题 ").arg(k % 20 + 1);
    p.text = label + QString::fromStdString(questionUtf8);
    p.fontFile = Faces[k % 3];
    // Since 7 and 10 share no factor, (k * 7) % 10 takes all ten values over any ten consecutive
    // k; for example k = 3 gives 21 % 10 = 1, so 16 px.
    p.pixelSize = MinPixels + static_cast<int>((k * 7) % (MaxPixels - MinPixels + 1));
    if (k % 2) {  // light text on a dark box, as many game dialogs
        p.ink = QColor(245, 235, 200);
        p.paper = QColor(50, 40, 35);
    }
    // Every fourth picture (k % 4 == 3) gets noise; the seed k + 1 makes that noise the same from
    // run to run.
    p.noise = (k % 4 == 3) ? 30 : 0;
    p.seed = static_cast<std::uint32_t>(k + 1);
    return p;
}

// The bank without one question (and its copies): what is offered for a
// picture of a question the bank lacks.
class WithoutQuestion final : public ocr::QuestionTexts {
public:
    // Count and RowId pass through unchanged, so indices still line up with the bank's rows; every
    // entry whose text equals the hidden one reads as empty, which hides its copies too. Both
    // members are references, so the texts and the hidden string must outlive the object.
    WithoutQuestion(const ocr::QuestionTexts& all, std::string_view hidden) : all_(all), hidden_(hidden) { }
    size_t Count() const override { return all_.Count(); }
    std::string_view Question(size_t index) const override
    {
        const std::string_view q = all_.Question(index);
        return q == hidden_ ? std::string_view() : q;
    }
    std::int64_t RowId(size_t index) const override { return all_.RowId(index); }

private:
    const ocr::QuestionTexts& all_;
    const std::string_view hidden_;
};

struct Accuracy {
    // first counts pictures whose top hit is the right question; inFive counts those with the
    // right question anywhere among the hits, so first never exceeds inFive. Each vector gets one
    // sample per picture.
    size_t pictures = 0, first = 0, inFive = 0, readExactly = 0, offeredWhenAbsent = 0, wrongFirst = 0;
    std::vector<double> recognizeMs, matchMs, matchCpuMs, charAccuracy;
    std::vector<std::string> misses;
};

// Reads every question text once (timed and printed), then draws pictures from a fixed seed so
// each run tests the same sample. It expects at least one question, since the range of pick is 0
// to Count() - 1.
Accuracy MeasureAccuracy(const std::string& bankPath, size_t pictures, ocr::TextRecognizer& recognizer)
{
    auto bank = OpenBank(bankPath);
    const auto loadStart = Clock::now();
    const ocr::BankQuestionTexts texts(*bank);
    std::printf("  %zu questions read in %.0f ms\n", texts.Count(), MsSince(loadStart));
    std::mt19937 random(20261213);
    std::uniform_int_distribution<size_t> pick(0, texts.Count() - 1);
    Accuracy a;
    for (size_t k = 0; k < pictures; ++k) {
        // The bank's texts are GBK: the question is compared in GBK and converted to UTF-8 only
        // for rendering.
        const std::string question(texts.Question(pick(random)));
        const std::string questionUtf8 = ql::GbkToUtf8(question);
        const test::TextPicture style = StyleFor(k, questionUtf8);
        const QImage image = test::RenderTextPicture(style);
        // Recognition is timed in wall time only; matching below gets both wall time and this
        // thread's CPU time.
        const auto t0 = Clock::now();
        const ocr::Reading read = ocr::RecognizeQuestion(ocr::gui::GrayImageOf(image), recognizer);
        a.recognizeMs.push_back(MsSince(t0));
        const auto t1 = Clock::now();
        const double cpu1 = ThreadCpuMs();
        const auto hits = ocr::FindQuestions(read, texts, *bank);
        a.matchCpuMs.push_back(ThreadCpuMs() - cpu1);
        a.matchMs.push_back(MsSince(t1));
        ++a.pictures;
        // The question part only: labels are read least reliably and matter least.
        const auto readChars =
            ocr::MatchCharsOf(Utf8ToGbk(ocr::WithoutLayoutPrefix(ocr::TidyRecognizedText(read.text))));
        const auto truthChars = ocr::MatchCharsOf(question);
        a.readExactly += readChars == truthChars ? 1 : 0;
        a.charAccuracy.push_back(ocr::EditSimilarity(readChars, truthChars));
        // Hits are judged by question text, not row id, so a duplicate row holding the same
        // question also counts as right.
        const auto right = [&](const ocr::OcrHit& h) { return h.question == question; };
        if (!hits.empty() && right(hits[0]))
            ++a.first;
        else
            a.misses.push_back(std::string(FaceNames[k % 3]) + " " + std::to_string(style.pixelSize) + "px" +
                               (k % 2 ? " dark" : "") + (style.noise ? " noise" : "") + ": " + questionUtf8 +
                               " read as " + ocr::TidyRecognizedText(read.text) +
                               (hits.empty() ? " (no match)" : " -> " + GbkToUtf8(hits[0].question)));
        if (std::any_of(hits.begin(), hits.end(), right))
            ++a.inFive;
        // A picture with no hits counts neither as first nor as wrongFirst.
        a.wrongFirst += !hits.empty() && !right(hits[0]) ? 1 : 0;
        // Matching again with this question hidden; any hit then means something is offered for a
        // question the bank lacks.
        const auto absent = ocr::FindQuestions(read, WithoutQuestion(texts, question), *bank);
        a.offeredWhenAbsent += absent.empty() ? 0 : 1;
    }
    return a;
}

// The answer of a bank row, deciphered.
std::string AnswerOfRow(TMkSqlite& bank, std::int64_t rowId)
{
    IMkSqlStmtPtr row = bank.Query("select A from GameQ where rowid=" + std::to_string(rowId));
    // A missing row gives an empty answer; otherwise the stored A column is deciphered with
    // AnswerKey.
    return row->Eof() ? std::string() : Decrypt(VarToStr(row->FieldValue(0)), AnswerKey);
}

const char* const Stages[] = {"科举·乡试", "科举·会试", "科举·殿试", "【科举】县试", "科举"};
// LabelKinds and LabelNames line up by index, both picked with k % 5.
const test::OptionLabels LabelKinds[] = {test::OptionLabels::Comma, test::OptionLabels::Dot, test::OptionLabels::Colon,
                                         test::OptionLabels::Bracket, test::OptionLabels::Circled};
const char* const LabelNames[] = {"A、", "A.", "A:", "A)", "①"};

// The panel of the k-th sampled question: face, theme, layout, labels,
// scale and JPEG taken in turn at different strides, so every mix occurs.
test::PanelPicture PanelStyleFor(size_t k)
{
    // Each trait cycles at its own stride, so neighbouring k differ in several traits. For example
    // k = 7 gives the song face, light, column, colon labels, 125% scale, PNG (jpegQuality 0), 16
    // px, wrap at 8, and the header 科举·殿试 with question 8 and 20 seconds left.
    test::PanelPicture p;
    p.fontFile = Faces[k % 3];
    p.dark = (k / 3) % 2 == 1;
    p.layout = (k / 6) % 2 ? test::OptionLayout::Column : test::OptionLayout::Grid;
    p.labels = LabelKinds[k % 5];
    p.scale = (k / 2) % 2 ? 1.25 : 1.0;
    // Quality 0 marks a PNG picture (as DescribePanel shows); otherwise k % 3 gives JPEG quality
    // 75, 85 or 95.
    p.jpegQuality = k % 4 == 3 ? 0 : 75 + static_cast<int>(k % 3) * 10;
    p.pixelSize = 16 + static_cast<int>((k * 5) % 7);
    p.wrapChars = 8 + static_cast<int>((k * 3) % 7);
    p.header = QStringLiteral("%1  第%2题  剩余%3秒")
                   .arg(QString::fromUtf8(Stages[k % 5]))
                   .arg(k % 20 + 1)
                   .arg((k * 7) % 30 + 1);
    p.seed = static_cast<std::uint32_t>(k + 1);
    return p;
}

std::string DescribePanel(const test::PanelPicture& p, size_t k)
{
    // The label name uses the same k % 5 as PanelStyleFor, so it names the labels actually drawn.
    return std::string(FaceNames[k % 3]) + " " + std::to_string(p.pixelSize) + "px" + (p.dark ? " dark" : " light") +
           (p.layout == test::OptionLayout::Grid ? " grid" : " column") + " " + LabelNames[k % 5] +
           (p.scale != 1.0 ? " 125%" : "") + (p.jpegQuality ? " jpeg" + std::to_string(p.jpegQuality) : " png");
}

// Tesseract's text on one line, its line breaks shown as " / " and the gaps of a grid as " | ".
std::string Marked(const std::string& read)
{
    // For example "ab\ncd\te" becomes "ab / cd | e".
    std::string out;
    for (const char c : read)
        out += c == '\n' ? std::string(" / ") : c == '\t' ? std::string(" | ") : std::string(1, c);
    return out;
}

struct PanelAccuracy {
    // option counts pictures whose top hit names the right label; wrapped counts those whose
    // question is longer than the wrap width.
    size_t pictures = 0, first = 0, inFive = 0, option = 0, wrapped = 0;
    std::vector<double> recognizeMs, matchCpuMs;
    std::vector<std::string> misses;
};

// For each picture: pick a question, fetch its answer, draw three different non-empty wrong
// answers, place the right one at a random position, then render, recognize and match.
PanelAccuracy MeasurePanels(const std::string& bankPath, size_t pictures, ocr::TextRecognizer& recognizer)
{
    auto bank = OpenBank(bankPath);
    const auto loadStart = Clock::now();
    const ocr::BankQuestionTexts texts(*bank);
    std::printf("  %zu questions read in %.0f ms\n", texts.Count(), MsSince(loadStart));
    std::mt19937 random(20261214);
    std::uniform_int_distribution<size_t> pick(0, texts.Count() - 1);
    std::uniform_int_distribution<int> position(0, 3);
    PanelAccuracy a;
    for (size_t k = 0; k < pictures; ++k) {
        const size_t index = pick(random);
        const std::string question(texts.Question(index));
        const std::string answer = AnswerOfRow(*bank, texts.RowId(index));
        // Three other answers of the bank, none the same as the right one.
        std::vector<std::string> options;
        // This loop ends only if the bank holds at least three distinct non-empty answers other
        // than the right one.
        while (options.size() < 3) {
            const std::string other = AnswerOfRow(*bank, texts.RowId(pick(random)));
            if (!other.empty() && other != answer && std::find(options.begin(), options.end(), other) == options.end())
                options.push_back(other);
        }
        const int right = position(random);
        // With right = 2 the options read o0, o1, answer, o2, so the answer's index is right.
        options.insert(options.begin() + right, answer);

        test::PanelPicture style = PanelStyleFor(k);
        style.question = QString::fromStdString(ql::GbkToUtf8(question));
        for (const std::string& o : options)
            style.options << QString::fromStdString(GbkToUtf8(o));
        a.wrapped += style.question.size() > style.wrapChars ? 1 : 0;
        const QImage image = test::RenderPanelPicture(style);
        const auto t0 = Clock::now();
        const ocr::Reading read = ocr::RecognizeQuestion(ocr::gui::GrayImageOf(image), recognizer);
        a.recognizeMs.push_back(MsSince(t0));
        const double cpu = ThreadCpuMs();
        const auto hits = ocr::FindQuestions(read, texts, *bank);
        a.matchCpuMs.push_back(ThreadCpuMs() - cpu);
        ++a.pictures;
        // The label is built in the style that was drawn, so the top hit must name the option
        // exactly as rendered.
        const std::string rightLabel = test::OptionLabel(style.labels, right).toStdString();
        const bool first = !hits.empty() && hits[0].question == question;
        const bool option = !hits.empty() && hits[0].option == rightLabel;
        a.first += first ? 1 : 0;
        a.option += option ? 1 : 0;
        if (std::any_of(hits.begin(), hits.end(), [&](const ocr::OcrHit& h) { return h.question == question; }))
            ++a.inFive;
        // A miss is recorded when either the question or the option is wrong.
        if (!first || !option)
            a.misses.push_back(DescribePanel(style, k) + ": " + ql::GbkToUtf8(question) + " [" + rightLabel + " " +
                               GbkToUtf8(answer) + "] read as " + Marked(read.text) +
                               (hits.empty() ? " (no match)"
                                             : " -> " + GbkToUtf8(hits[0].question) + " [" +
                                                   (hits[0].option.empty() ? "-" : hits[0].option) + " " +
                                                   GbkToUtf8(hits[0].answer) + "]"));
    }
    return a;
}

void PrintPanelAccuracy(const char* name, const PanelAccuracy& a)
{
    // Writes one row of a markdown table, with shares given as percent of the pictures, then lists
    // every miss.
    std::printf("| %s | %zu (%zu wrapped) | %.1f%% | %.1f%% | %.1f%% | %.0f ms | %.1f ms |\n", name, a.pictures,
                a.wrapped, 100.0 * a.first / a.pictures, 100.0 * a.inFive / a.pictures, 100.0 * a.option / a.pictures,
                Median(a.recognizeMs), Median(a.matchCpuMs));
    for (const std::string& miss : a.misses)
        std::printf("  miss: %s\n", miss.c_str());
}

void PrintAccuracy(const char* name, const Accuracy& a)
{
    double chars = 0;
    // The "Characters read right" column is the mean EditSimilarity as a percent; scores of 0.9
    // and 1.0 give 95.0%.
    for (double c : a.charAccuracy)
        chars += c;
    std::printf(
        "| %s | %zu | %.1f%% | %.1f%% | %.1f%% | %.1f%% | %.1f%% | %.1f%% | %.0f ms | %.1f ms (CPU %.1f ms) |\n", name,
        a.pictures, 100.0 * a.first / a.pictures, 100.0 * a.inFive / a.pictures, 100.0 * a.wrongFirst / a.pictures,
        100.0 * a.offeredWhenAbsent / a.pictures, 100.0 * a.readExactly / a.pictures, 100.0 * chars / a.pictures,
        Median(a.recognizeMs), Median(a.matchMs), Median(a.matchCpuMs));
}

// Matching alone on a bank: questions with two characters changed, as OCR
// gets them wrong.
void MatchOnly(const std::string& bankPath)
{
    auto bank = OpenBank(bankPath);
    const ocr::BankQuestionTexts texts(*bank);
    // The matcher is built once, outside the timed loop, so only Match is measured.
    const ocr::QuestionMatcher matcher(texts);
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, texts.Count() - 1);
    std::vector<double> cpu, wall;
    for (int k = 0; k < 20; ++k) {
        std::string q(texts.Question(pick(random)));
        // In all-double-byte GBK text, bytes 2 and 3 form the second character, which is replaced
        // by 乙; questions shorter than 6 bytes are matched unchanged. The result is thrown away,
        // since only the time counts.
        if (q.size() >= 6)
            q.replace(2, 2, Utf8ToGbk("乙"));
        const auto t = Clock::now();
        const double c = ThreadCpuMs();
        (void)matcher.Match(q, ocr::OcrMaxHits);
        cpu.push_back(ThreadCpuMs() - c);
        wall.push_back(MsSince(t));
    }
    std::printf("matching on %zu questions: median %.1f ms CPU, %.1f ms wall\n", texts.Count(), Median(cpu),
                Median(wall));
}

// Trigger (what the hotkey calls) to the list and answer pane filled, in the
// real window with the model loaded and the bank's questions read.
struct Timings {
    std::vector<double> wall, cpu;  // cpu: the whole process, all its threads
};

Timings HotkeyToAnswer(const std::string& bankPath, const QImage& picture, int runs)
{
    // The bank is copied into a fresh directory as GameData.mdb, the name the window opens there.
    test::TempDir dir;
    std::filesystem::copy_file(bankPath, dir.File("GameData.mdb"));
    TIniOptions options;
    gui::TFrmqlQuery window(options, dir.Path() + "/");
    window.show();
    gui::ScreenReadAction& action = *window.ScreenRead();
    // The fake desktop returns the same picture for every grab, and the region covers the whole
    // picture.
    window.UseDesktop(std::make_unique<test::FakeDesktop>([&](const QRect&) { return picture; }));
    action.SetRegion({0, 0, picture.width(), picture.height()});

    Timings times;
    for (int run = -1; run < runs; ++run) {  // run -1 loads the model and the questions
        QEventLoop loop;
        const auto c = QObject::connect(&action, &gui::ScreenReadAction::finished, &loop, [&] {
            // The quit is posted with a zero timer rather than called at once, so events already
            // queued by finished, such as filling the list and pane, run before the loop ends.
            QTimer::singleShot(0, &loop, &QEventLoop::quit);  // after the window has shown it
        });
        const auto start = Clock::now();
        const double cpu = ProcessCpuMs();
        action.Trigger();
        loop.exec();
        window.repaint();
        // Disconnecting keeps one handler per run; otherwise each later finished would also post
        // quits to loops that no longer exist.
        QObject::disconnect(c);
        if (run >= 0) {
            times.wall.push_back(MsSince(start));
            times.cpu.push_back(ProcessCpuMs() - cpu);
        }
    }
    return times;
}

struct ProcessTime {
    double wallMs = 0, cpuMs = 0;
};

// User plus system time of children that have been waited for, in milliseconds; it grows only when
// a child is reaped, so a before/after difference around RunTimed gives that one child's CPU time.
// For example utime of 1 s and 250000 µs gives 1250 ms.
double ChildrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
           usage.ru_stime.tv_usec / 1e3;
}

// One run of the program, waited for: real time, and CPU time of all its threads.
ProcessTime RunTimed(const std::string& program, const std::vector<std::string>& args)
{
    const auto start = Clock::now();
    const double cpu = ChildrenCpuMs();
    const auto r = test::RunProcess(program, args);
    // Exit codes 0 and 1 pass silently; anything higher is printed with the child's error output.
    if (r.exitCode > 1)
        std::printf("  %s exited %d: %s\n", program.c_str(), r.exitCode, r.err.c_str());
    return {MsSince(start), ChildrenCpuMs() - cpu};
}

// The panel the timings read: a wrapped question, the options in a grid.
test::PanelPicture TimingPanel()
{
    test::PanelPicture p;
    // The 11-character question with wrapChars 8 cannot fit on one line, so the panel always shows
    // a wrapped question.
    p.question = QStringLiteral("野老与人争席罢的下一句");
    p.options = {QStringLiteral("烟鸟栖初定"), QStringLiteral("海鸥何事更相疑"), QStringLiteral("将军夜引弓"),
                 QStringLiteral("伯仲之间见伊吕")};
    p.wrapChars = 8;
    p.scale = 1.25;
    return p;
}

// The 1M poem bank (scripts/make-poetry-bank.sh with POETRY_QUESTIONS=1000000).
std::string PoetryBank()
{
    // QL_POETRY_BANK, when set, overrides the build-time path.
    const QByteArray env = qgetenv("QL_POETRY_BANK");
    return env.isEmpty() ? std::string(QL_BENCH_POETRY_BANK) : env.toStdString();
}

}  // namespace
}  // namespace ql::bench

// The first argument picks a mode: picture FILE, match, dump-lines COUNT FOLDER, panels, lines,
// timing or all (the default); the second gives the picture count, 200 by default. The environment
// is set before QApplication, which is built only once.
int main(int argc, char** argv)
{
    using namespace ql::bench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QLQUERY_START_PAGE", "about:blank");
    qputenv("QLQUERY_UPDATE_URL", "file:///nonexistent/qnlr/update.inf");
    ql::qt::PrepareWebEngine();
    QApplication app(argc, argv);
    // The web pane's engine is turned off before any window is made.
    ql::gui::WebPane::SetEngineEnabled(false);
    // Column caches of the banks copied here go with the run.
    const ql::test::TempDir cacheHome;
    // Child processes inherit this variable, so the caches qlq writes during the process rounds
    // also go into cacheHome and are removed with it when main returns.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheHome.Path()));
    const std::string what = argc > 1 ? argv[1] : "all";
    if (what == "picture" && argc > 2) {  // the panel of the timings, to try other programs on
        return ql::test::RenderPanelPicture(TimingPanel()).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    // std::stoul throws on a count that is not a number, which ends the program.
    const size_t pictures = argc > 2 ? std::stoul(argv[2]) : 200;
    const std::string poetry = PoetryBank();
    if (!std::filesystem::exists(poetry)) {
        std::fprintf(stderr,
                     "no poem bank at %s: make it with POETRY_QUESTIONS=1000000 scripts/make-poetry-bank.sh %s\n",
                     poetry.c_str(), poetry.c_str());
        return 1;
    }
    if (what == "match") {
        MatchOnly(poetry);
        MatchOnly(SyntheticBank::Cached(4000000));
        return 0;
    }

    if (what == "dump-lines" && argc > 3) {  // the single-line pictures and their questions, to try things on
        auto bank = ql::OpenBank(poetry);
        const ql::ocr::BankQuestionTexts texts(*bank);
        // Same seed, distribution and StyleFor as MeasureAccuracy, so with the same count the
        // dumped pictures are the ones the lines test reads.
        std::mt19937 random(20261213);
        std::uniform_int_distribution<size_t> pick(0, texts.Count() - 1);
        const std::string folder = argv[3];
        std::filesystem::create_directories(folder);
        std::ofstream truths(folder + "/truth.txt");
        for (size_t k = 0; k < pictures; ++k) {
            const std::string question = ql::GbkToUtf8(texts.Question(pick(random)));
            const ql::test::TextPicture style = StyleFor(k, question);
            ql::test::RenderTextPicture(style).save(QString::fromStdString(folder + "/" + std::to_string(k) + ".png"));
            truths << k << '\t' << question << '\t' << FaceNames[k % 3] << ' ' << style.pixelSize << "px\n";
        }
        // Returns 1 if writing truth.txt failed.
        return truths ? 0 : 1;
    }
    // The model is loaded once and shared by the panel and line measurements.
    ql::ocr::TextRecognizer recognizer;
    recognizer.Load();
    if (what == "all" || what == "panels") {
        std::printf("Quiz panels on the 1M poem bank\n");
        const PanelAccuracy panels = MeasurePanels(poetry, pictures, recognizer);
        std::printf(
            "| Bank | Pictures | Right question first | Right in the 5 listed | Right option named | Recognition (median) | Matching CPU (median) |\n|---|---|---|---|---|---|---|\n");
        PrintPanelAccuracy("1M poems", panels);
    }
    if (what == "all" || what == "lines") {
        std::printf("\nSingle lines on the 1M poem bank\n");
        const Accuracy lines = MeasureAccuracy(poetry, pictures, recognizer);
        std::printf(
            "| Bank | Pictures | Right question first | Right in the 5 listed | Wrong question first | Offered when the bank lacks it | Question read exactly | Characters read right | Recognition (median) | Matching (median) |\n|---|---|---|---|---|---|---|---|---|---|\n");
        PrintAccuracy("1M poems", lines);
        for (const std::string& miss : lines.misses)
            std::printf("  miss: %s\n", miss.c_str());
    }
    // Only "all" and "timing" go on to the window and process timings.
    if (what != "all" && what != "timing")
        return 0;

    const QImage panel = ql::test::RenderPanelPicture(TimingPanel());
    // Fifteen timed runs follow the untimed first run.
    constexpr int WindowRuns = 15;
    {
        const Timings t = HotkeyToAnswer(poetry, panel, WindowRuns);
        std::printf("\nHotkey to answer shown (model loaded), panel picture, 1M poem bank, %d runs: median %.0f ms "
                    "(worst %.0f), process CPU median %.0f ms\n",
                    WindowRuns, Median(t.wall), *std::max_element(t.wall.begin(), t.wall.end()), Median(t.cpu));
    }

    ql::test::TempDir dir;
    const std::string png = dir.File("panel.png");
    // The panel is written to a file so the external programs read the same picture.
    panel.save(QString::fromStdString(png));
    const std::string fourMillion = SyntheticBank::Cached(4000000);
    // Each ratio column divides a side's median by that of sides[0], plain tesseract.
    constexpr int ProcessRuns = 7;
    // Side by side: each round runs the three once, so a change of the machine's load hits all alike.
    struct Side {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        std::vector<double> wall, cpu;
    };
    std::vector<Side> sides = {
        {"tesseract", "/usr/bin/tesseract", {png, "-", "-l", "chi_sim", "--psm", "6"}, {}, {}},
        // The same with OpenMP's threads turned off, as qlq turns them off.
        {"tesseract, OMP_THREAD_LIMIT=1",
         "/usr/bin/env",
         {"OMP_THREAD_LIMIT=1", "/usr/bin/tesseract", png, "-", "-l", "chi_sim", "--psm", "6"},
         {},
         {}},
        {"qlq ocr, 1M poem bank", "qlq", {"ocr", "--bank", poetry, png}, {}, {}},
        {"qlq ocr, 4M synthetic bank", "qlq", {"ocr", "--bank", fourMillion, png}, {}, {}},
    };
    // Results of round -1 are dropped; only rounds 0 to 6 enter the medians.
    for (int round = -1; round < ProcessRuns; ++round) {  // round -1 warms the page cache and makes the column caches
        for (Side& side : sides) {
            const ProcessTime t = RunTimed(side.program, side.args);
            if (round >= 0) {
                side.wall.push_back(t.wallMs);
                side.cpu.push_back(t.cpuMs);
            }
        }
    }
    std::printf("\nOne panel picture, whole process, medians of %d rounds (each round runs every side once)\n"
                "| Side | Real time | x tesseract | CPU time | x tesseract |\n|---|---|---|---|---|\n",
                ProcessRuns);
    // A ratio above 1 means slower than tesseract: 600 ms against 400 ms prints 1.50.
    for (const Side& side : sides)
        std::printf("| %s | %.0f ms | %.2f | %.0f ms | %.2f |\n", side.name, Median(side.wall),
                    Median(side.wall) / Median(sides[0].wall), Median(side.cpu),
                    Median(side.cpu) / Median(sides[0].cpu));
    return 0;
}
