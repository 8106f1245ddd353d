// Reading questions off pictures: accuracy on rendered pictures (the sample
// bank and a 1M synthetic bank), hotkey to answer in the window with the model
// loaded, and qlq ocr beside the tesseract program on the same picture.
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
#include "sqlite/MkSqLite3.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextPicture.h"

#include <QApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace ql::bench {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

const char* const Faces[] = {test::FontSansFile, test::FontSongFile, test::FontKaiFile};
const char* const FaceNames[] = {"sans", "song", "kai"};
constexpr int MinPixels = 15;
constexpr int MaxPixels = 24;

// The picture of the k-th sampled question: faces, sizes, boxes, noise and
// layout labels taken in turn, so every mix occurs.
test::TextPicture StyleFor(size_t k, const std::string& questionUtf8)
{
    test::TextPicture p;
    const int labels = static_cast<int>(k % 3);
    const QString label = labels == 0 ? QString() : labels == 1 ? QStringLiteral("题目：") : QStringLiteral("第%1题 ").arg(k % 20 + 1);
    p.text = label + QString::fromStdString(questionUtf8);
    p.fontFile = Faces[k % 3];
    p.pixelSize = MinPixels + static_cast<int>((k * 7) % (MaxPixels - MinPixels + 1));
    if (k % 2) {  // light text on a dark box, as many game dialogs
        p.ink = QColor(245, 235, 200);
        p.paper = QColor(50, 40, 35);
    }
    p.noise = (k % 4 == 3) ? 30 : 0;
    p.seed = static_cast<std::uint32_t>(k + 1);
    return p;
}

struct Accuracy {
    size_t pictures = 0, first = 0, inFive = 0, readExactly = 0;
    std::vector<double> recognizeMs, matchMs, matchCpuMs, charAccuracy;
    std::vector<std::string> misses;
};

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
        const std::string question(texts.Question(pick(random)));
        const std::string questionUtf8 = GbkToUtf8(question);
        const test::TextPicture style = StyleFor(k, questionUtf8);
        const QImage image = test::RenderTextPicture(style);
        const auto t0 = Clock::now();
        const std::string read = ocr::RecognizeQuestion(ocr::gui::GrayImageOf(image), recognizer);
        a.recognizeMs.push_back(MsSince(t0));
        const auto t1 = Clock::now();
        const double cpu1 = ThreadCpuMs();
        const auto hits = ocr::FindQuestions(read, texts, *bank);
        a.matchCpuMs.push_back(ThreadCpuMs() - cpu1);
        a.matchMs.push_back(MsSince(t1));
        ++a.pictures;
        // The question part only: labels are read least reliably and matter least.
        const auto readChars = ocr::MatchCharsOf(Utf8ToGbk(ocr::WithoutLayoutPrefix(read)));
        const auto truthChars = ocr::MatchCharsOf(question);
        a.readExactly += readChars == truthChars ? 1 : 0;
        a.charAccuracy.push_back(ocr::EditSimilarity(readChars, truthChars));
        const auto right = [&](const ocr::OcrHit& h) { return h.question == question; };
        if (!hits.empty() && right(hits[0]))
            ++a.first;
        else
            a.misses.push_back(std::string(FaceNames[k % 3]) + " " + std::to_string(style.pixelSize) + "px" +
                               (k % 2 ? " dark" : "") + (style.noise ? " noise" : "") + ": " + questionUtf8 +
                               " read as " + read + (hits.empty() ? " (no match)" : " -> " + GbkToUtf8(hits[0].question)));
        if (std::any_of(hits.begin(), hits.end(), right))
            ++a.inFive;
    }
    return a;
}

void PrintAccuracy(const char* name, const Accuracy& a)
{
    double chars = 0;
    for (double c : a.charAccuracy)
        chars += c;
    std::printf("| %s | %zu | %.1f%% | %.1f%% | %.1f%% | %.1f%% | %.0f ms | %.1f ms (CPU %.1f ms) |\n", name,
                a.pictures, 100.0 * a.first / a.pictures, 100.0 * a.inFive / a.pictures,
                100.0 * a.readExactly / a.pictures, 100.0 * chars / a.pictures, Median(a.recognizeMs),
                Median(a.matchMs), Median(a.matchCpuMs));
}

// Matching alone on a bank: questions with two characters changed, as OCR
// gets them wrong.
void MatchOnly(const std::string& bankPath)
{
    auto bank = OpenBank(bankPath);
    const ocr::BankQuestionTexts texts(*bank);
    const ocr::QuestionMatcher matcher(texts);
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, texts.Count() - 1);
    std::vector<double> cpu, wall;
    for (int k = 0; k < 20; ++k) {
        std::string q(texts.Question(pick(random)));
        if (q.size() >= 6)
            q.replace(2, 2, Utf8ToGbk("乙"));
        const auto t = Clock::now();
        const double c = ThreadCpuMs();
        (void)matcher.Match(q, ocr::OcrMaxHits);
        cpu.push_back(ThreadCpuMs() - c);
        wall.push_back(MsSince(t));
    }
    std::printf("matching on %zu questions: median %.1f ms CPU, %.1f ms wall\n", texts.Count(), Median(cpu), Median(wall));
}

// Trigger (what the hotkey calls) to the list and answer pane filled, in the
// real window with the model loaded and the bank's questions read.
struct Timings {
    std::vector<double> wall, cpu;  // cpu: the whole process, all its threads
};

Timings HotkeyToAnswer(const std::string& bankPath, int runs)
{
    test::TempDir dir;
    std::filesystem::copy_file(bankPath, dir.File("GameData.mdb"));
    TIniOptions options;
    gui::TFrmqlQuery window(options, dir.Path() + "/");
    window.show();
    gui::ScreenReadAction& action = *window.ScreenRead();
    const std::string question = "题目：春眠不觉晓的下一句";
    const QImage picture = test::RenderTextPicture({.text = QString::fromStdString(question), .pixelSize = 18});
    window.UseDesktop(std::make_unique<test::FakeDesktop>([&](const QRect&) { return picture; }));
    action.SetRegion({0, 0, picture.width(), picture.height()});

    Timings times;
    for (int run = -1; run < runs; ++run) {  // run -1 loads the model and the questions
        QEventLoop loop;
        const auto c = QObject::connect(&action, &gui::ScreenReadAction::finished, &loop, [&] {
            QTimer::singleShot(0, &loop, &QEventLoop::quit);  // after the window has shown it
        });
        const auto start = Clock::now();
        const double cpu = ProcessCpuMs();
        action.Trigger();
        loop.exec();
        window.repaint();
        QObject::disconnect(c);
        if (run >= 0) {
            times.wall.push_back(MsSince(start));
            times.cpu.push_back(ProcessCpuMs() - cpu);
        }
    }
    return times;
}

double MedianProcessMs(const std::string& program, const std::vector<std::string>& args, int runs)
{
    std::vector<double> times;
    for (int run = -1; run < runs; ++run) {  // run -1 warms the page cache (and makes the column cache)
        const auto start = Clock::now();
        const auto r = test::RunProcess(program, args);
        if (run >= 0)
            times.push_back(MsSince(start));
        if (r.exitCode != 0)
            std::printf("  %s exited %d: %s\n", program.c_str(), r.exitCode, r.err.c_str());
    }
    return Median(times);
}

}  // namespace
}  // namespace ql::bench

int main(int argc, char** argv)
{
    using namespace ql::bench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QLQUERY_START_PAGE", "about:blank");
    qputenv("QLQUERY_UPDATE_URL", "file:///nonexistent/qnlr/update.inf");
    ql::qt::PrepareWebEngine();
    QApplication app(argc, argv);
    ql::gui::WebPane::SetEngineEnabled(false);
    // Column caches of the banks copied here go with the run.
    const ql::test::TempDir cacheHome;
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheHome.Path()));
    if (argc > 1 && std::string(argv[1]) == "match") {
        MatchOnly(SyntheticBank::Cached(1000000));
        return 0;
    }
    const bool timingOnly = argc > 1 && std::string(argv[1]) == "timing";
    const size_t pictures = argc > 1 && !timingOnly ? std::stoul(argv[1]) : 60;
    const std::string sample = ql::DefaultBankPath();
    const std::string million = SyntheticBank::Cached(1000000);

    ql::ocr::TextRecognizer recognizer;
    recognizer.Load();
    if (!timingOnly) {
        std::printf("Accuracy (%zu pictures per bank)\n", pictures);
        const Accuracy onSample = MeasureAccuracy(sample, pictures, recognizer);
        const Accuracy onMillion = MeasureAccuracy(million, pictures, recognizer);
        std::printf("| Bank | Pictures | Right question first | Right in the 5 listed | Question read exactly | Characters read right | Recognition (median) | Matching (median) |\n|---|---|---|---|---|---|---|---|\n");
        PrintAccuracy("sample", onSample);
        PrintAccuracy("1M synthetic", onMillion);
        for (const auto* a : {&onSample, &onMillion})
            for (const std::string& miss : a->misses)
                std::printf("  miss: %s\n", miss.c_str());
    }

    constexpr int WindowRuns = 15;
    for (const auto& [name, path] : {std::pair{"sample", sample}, std::pair{"1M", million}}) {
        const Timings t = HotkeyToAnswer(path, WindowRuns);
        std::printf("\nHotkey to answer shown (model loaded), %s bank, %d runs: median %.0f ms (worst %.0f), "
                    "process CPU median %.0f ms\n",
                    name, WindowRuns, Median(t.wall), *std::max_element(t.wall.begin(), t.wall.end()),
                    Median(t.cpu));
    }

    ql::test::TempDir dir;
    const std::string png = dir.File("question.png");
    ql::test::RenderTextPicture({.text = QStringLiteral("题目：床前明月光的下一句"), .pixelSize = 18}).save(QString::fromStdString(png));
    constexpr int ProcessRuns = 10;
    const double tesseract = MedianProcessMs("/usr/bin/tesseract", {png, "-", "-l", "chi_sim", "--psm", "6"}, ProcessRuns);
    const double oursSample = MedianProcessMs("qlq", {"ocr", "--bank", sample, png}, ProcessRuns);
    const double oursMillion = MedianProcessMs("qlq", {"ocr", "--bank", million, png}, 3);
    std::printf("\nOne picture, whole process, median: tesseract %.0f ms; qlq ocr on the sample bank %.0f ms (%.2fx); "
                "on the 1M bank %.0f ms (%.2fx)\n",
                tesseract, oursSample, oursSample / tesseract, oursMillion, oursMillion / tesseract);
    return 0;
}
