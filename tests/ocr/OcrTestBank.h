// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small bank of poem questions for the recognition tests.

#include "tests/support/TestBank.h"

namespace ql::test {

inline void FillPoemBank(TMkSqlite& bank)
{
    const char* rows[][2] = {
        {"床前明月光的下一句", "疑是地上霜"},
        {"举头望明月的下一句", "低头思故乡"},
        {"明月几时有的下一句", "把酒问青天"},
        {"春眠不觉晓的下一句", "处处闻啼鸟"},
        {"白日依山尽的下一句", "黄河入海流"},
        {"欲穷千里目的下一句", "更上一层楼"},
        {"《静夜思》的作者是", "李白"},
        {"《登鹳雀楼》的作者是", "王之涣"},
        {"樵人归尽欲的下一句", "烟鸟栖初定"},
        {"野老与人争席罢的下一句", "海鸥何事更相疑"},
        {"指挥若定失萧曹的下一句", "伯仲之间见伊吕"},
        {"林暗草惊风的下一句", "将军夜引弓"},
    };
    for (const auto& row : rows)
        AddQuestion(bank, Gbk(row[0]), Gbk(row[1]), "S");
}

}  // namespace ql::test
