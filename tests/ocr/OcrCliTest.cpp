// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ocr/OcrTestBank.h"
#include "tests/support/PanelPicture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TextPicture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql::test {
namespace {

// Runs the qlq executable's ocr command against a bank of poem questions, with the pictures
// rendered into the fixture's own directory.
class OcrCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillPoemBank(fixture_.Bank());
        // The "题目：" label before the question is expected to be dropped from the printed question.
        question_ = Picture("question.png", {.text = "题目：床前明月光的下一句"});
        blank_ = Picture("blank.png", {.text = ""});
    }

    // Returns the path even when saving fails; the failure is recorded as a test failure, and the
    // later checks then see a missing file.
    std::string Picture(const std::string& name, const TextPicture& picture)
    {
        const std::string path = fixture_.Dir().File(name);
        EXPECT_TRUE(RenderTextPicture(picture).save(QString::fromStdString(path)));
        return path;
    }

    ProcessResult Ocr(std::vector<std::string> args)
    {
        // Puts the subcommand and the bank option in front, so each test passes only its own flags
        // and picture paths.
        args.insert(args.begin(), {"ocr", "--bank", fixture_.Path()});
        return RunProcess("qlq", args);
    }

    BankFixture fixture_;
    std::string question_;
    std::string blank_;
};

TEST_F(OcrCli, ListsTheBestMatchesWithAnswersAndTellsWhatItReadOnStderr)
{
    const auto r = Ocr({question_});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // rfind with position 0 checks that the output starts with this line: the numbered best match,
    // a tab, then its answer. Further matches may follow it.
    EXPECT_EQ(r.out.rfind("1)床前明月光的下一句\t疑是地上霜\n", 0), 0u) << r.out;
    EXPECT_NE(r.err.find("床前明月光"), std::string::npos) << r.err;

    const auto json = Ocr({"--json", question_});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out.rfind(R"({"question":"床前明月光的下一句","answer":"疑是地上霜","spell":"S","score":)", 0), 0u)
        << json.out;
    // A picture without options still writes the option field, as null, closing the object.
    EXPECT_NE(json.out.find(R"(,"option":null})"
                            "\n"),
              std::string::npos)
        << json.out;  // a line shows no options
}

TEST_F(OcrCli, APanelsOptionOfTheAnswerIsNamedInJsonAndPlainLinesKeepTwoFields)
{
    const std::string path = fixture_.Dir().File("panel.png");
    ASSERT_TRUE(RenderPanelPicture({.question = QStringLiteral("床前明月光的下一句"),
                                    .options = {QStringLiteral("低头思故乡"), QStringLiteral("疑是地上霜"),
                                                QStringLiteral("把酒问青天"), QStringLiteral("处处闻啼鸟")}})
                    .save(QString::fromStdString(path)));
    const auto plain = Ocr({path});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.rfind("1)床前明月光的下一句\t疑是地上霜\n", 0), 0u) << plain.out;

    const auto json = Ocr({"--json", path});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const std::string first = json.out.substr(0, json.out.find('\n'));
    EXPECT_EQ(first.rfind(R"({"question":"床前明月光的下一句","answer":"疑是地上霜",)", 0), 0u) << json.out;
    // 14 is the length of ,"option":"B"}. The answer 疑是地上霜 is the second option drawn, so it gets
    // label B.
    EXPECT_EQ(first.substr(first.size() - 14), R"(,"option":"B"})") << json.out;
}

TEST_F(OcrCli, NoTextOrNoGoodMatchExitsOne)
{
    const auto blank = Ocr({blank_});
    // Exit code 1 covers both no text read and no similar enough question, with nothing on stdout.
    EXPECT_EQ(blank.exitCode, 1);
    EXPECT_EQ(blank.out, "");
    EXPECT_EQ(blank.err, "图片中没有识别到文字\n");

    const auto absent = Ocr({Picture("absent.png", {.text = "海上生明月的下一句是什么"})});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_EQ(absent.out, "");
    EXPECT_NE(absent.err.find("题库中没有足够相似的题目"), std::string::npos) << absent.err;
}

TEST_F(OcrCli, MissingOrUnreadablePictureExitsTwoAfterTheOthersAreRead)
{
    const std::string notPicture = fixture_.Dir().Write("notes.png", "not a picture");
    const std::string missing = fixture_.Dir().File("missing.png");
    const auto r = Ocr({missing, question_, notPicture, blank_});
    // A missing or unreadable picture makes the exit code 2 even though the other pictures were
    // read and one matched; each error names its picture.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out.rfind("1)床前明月光的下一句\t疑是地上霜\n", 0), 0u) << r.out;
    EXPECT_NE(r.err.find("qlq ocr: " + missing + ": No such file or directory"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qlq ocr: " + notPicture + ": 不是可以读取的图片"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(question_ + ": 题目"), std::string::npos) << r.err;  // several: each line names its picture
    EXPECT_NE(r.err.find(blank_ + ": 图片中没有识别到文字"), std::string::npos) << r.err;

    // Naming no picture at all also exits with 2.
    EXPECT_EQ(RunProcess("qlq", {"ocr", "--bank", fixture_.Path()}).exitCode, 2);  // no picture named
}

}  // namespace
}  // namespace ql::test
