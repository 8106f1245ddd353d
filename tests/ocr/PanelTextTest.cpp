// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/PanelText.h"

#include "ocr/RecognizedText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql::ocr {
namespace {

std::string Options(const PanelText& panel)
{
    std::string out;
    for (const PanelOption& o : panel.options)
        out += (out.empty() ? "" : "|") + o.label + "=" + o.text;
    return out;
}

TEST(PanelText, TheQuestionIsToldFromTheHeaderAndTheOptions)
{
    const struct {
        const char* read;
        const char* question;
        const char* options;
    } cases[] = {
        // 2x2 grid, the way Tesseract reads a panel: options two to a line.
        {"科举·乡试 第7题 剩余12秒\n床前明月光的下一句\nA、疑是地上霜 B、低头思故乡\nC、举头望明月 D、白日依山尽\n",
         "床前明月光的下一句", "A=疑是地上霜|B=低头思故乡|C=举头望明月|D=白日依山尽"},
        // A column, the question wrapped over two lines, labels A. B: C) (D).
        {"会试 第12/20题 8秒\n野老与人争席罢\n的下一句\nA.海鸥何事更相疑\nB:烟鸟栖初定\nC)将军夜引弓\n(D)伯仲之间见伊吕",
         "野老与人争席罢的下一句", "A=海鸥何事更相疑|B=烟鸟栖初定|C=将军夜引弓|D=伯仲之间见伊吕"},
        // Circled numbers, one line; full-width and lower-case letters; a dropped 、.
        {"《静夜思》的作者是\n①李白 ②杜甫 ③王维 ④白居易", "《静夜思》的作者是", "①=李白|②=杜甫|③=王维|④=白居易"},
        {"春眠不觉晓的下一句\nＡ．处处闻啼鸟 b、夜来风雨声\nC花落知多少 D处处闻啼鸟", "春眠不觉晓的下一句",
         "A=处处闻啼鸟|B=夜来风雨声|C=花落知多少|D=处处闻啼鸟"},
        // Letters inside an option's text do not split it.
        {"遗传物质是\nA、DNA B、RNA\nC、蛋白质 D、脂肪", "遗传物质是", "A=DNA|B=RNA|C=蛋白质|D=脂肪"},
        // Labels misread or not read at all (circled numbers): the options
        // are told by the gaps of the grid (tabs) or as the last four lines,
        // and each takes the label after the one before it.
        {"科举 第1题\n士茂先兴学的下一名\nA:僧事新年始更多\tB:斯须九重真龙出\n5:在锁皇欢洽\tD:子贤勤读书",
         "士茂先兴学的下一名", "A=僧事新年始更多|B=斯须九重真龙出|C=5:在锁皇欢洽|D=子贤勤读书"},
        {"第19题剩余7秒\n生平定四知的下一名\n义乡人荣衣缚\nB)云藏天外六\nGO)酌酒持君诗\nD)况此两乘壶",
         "生平定四知的下一名", "A=义乡人荣衣缚|B=云藏天外六|C=GO)酌酒持君诗|D=况此两乘壶"},
        {"科举第10题剩余4秒\n性见与意会的\n下一各\n霜雪惨毛染\n@间气于今五百年\n@@如何体空色\n外开元皇帝虽圣神",
         "性见与意会的下一各", "①=霜雪惨毛染|②=@间气于今五百年|③=@@如何体空色|④=外开元皇帝虽圣神"},
        {"怅望君家绿玉杯的下一多\n人发怒土祖口\t2，美酒应容步兵酬\n@@黄若予史\t4物象涕泣悉乔疲",
         "怅望君家绿玉杯的下一多", "①=人发怒土祖口|②=2，美酒应容步兵酬|③=@@黄若予史|④=4物象涕泣悉乔疲"},
        // No options: a single line, a label before it, noise lines around.
        {"题目：床前明月光的下一句\n", "床前明月光的下一句", ""},
        {"— ~ .\n【科举】只在小池东的下一句\n_", "只在小池东的下一句", ""},  // the header's words before it too
        {"科举·乡试 第7题 床前明月光的下一句", "床前明月光的下一句", ""},
        // Header words inside a question keep it a question; a header alone on the line is left out.
        {"第3题\n科举始于哪个朝代", "科举始于哪个朝代", ""},
        {"剰余12秒 第7题\n一分钟有几秒", "一分钟有几秒", ""},
        // Nothing but a header: it is all there is to match.
        {"科举 剩余12秒", "科举剩余12秒", ""},
        {"科举考试始于哪个朝代", "科举考试始于哪个朝代", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const PanelText panel = ReadPanelText(c.read);
        EXPECT_EQ(panel.question, c.question) << c.read;
        EXPECT_EQ(Options(panel), c.options) << c.read;
        // Each character of the question is told where it stands in the text read.
        const std::vector<CodePoint> cps = CodePoints(panel.question);
        ASSERT_EQ(panel.questionSources.size(), cps.size()) << c.read;
        for (size_t k = 0; k < cps.size(); ++k) {
            EXPECT_EQ(CodePoints(std::string_view(c.read).substr(panel.questionSources[k]))[0].c, cps[k].c)
                << c.read << " at " << k;
            if (k > 0) {
                EXPECT_GT(panel.questionSources[k], panel.questionSources[k - 1]) << c.read << " at " << k;
            }
        }
    }
}

TEST(PanelText, KindsOfLines)
{
    const struct {
        const char* line;
        LineKind kind;
    } cases[] = {
        {"科举·乡试第7题剩余12秒", LineKind::Header},
        {"殿试3/10", LineKind::Header},
        {"第十二题", LineKind::Header},
        {"第3题举头望明月的下一句", LineKind::Question},
        {"A、疑是地上霜B、低头思故乡", LineKind::Options},
        {"②杜甫", LineKind::Options},
        {"Apple的中文是", LineKind::Question},
        {"DNA的全称", LineKind::Question},
        {"—.、", LineKind::Blank},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindOfLine(c.line), c.kind) << c.line;
}

}  // namespace
}  // namespace ql::ocr
