// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// qlq's own messages, in Chinese like the tool's fixed texts (the search
// status, the import's titles and failures) that qlq shows beside them, so
// that one run speaks one language. All of them go to standard error;
// standard output carries only what a command produces.

#include <string>

namespace ql::cli::clitext {

inline constexpr const char* UsagePrefix = "用法: qlq ";
inline constexpr const char* MissingArgument = "缺少参数";
inline constexpr const char* TooManyArguments = "参数过多";
inline constexpr const char* EmptyKeyword = "关键字为空";
inline constexpr const char* BadMode = "--mode 只能是 0 (按汉字)、1 (按拼音首字母) 或 2 (按拼音全拼, 同样搜索题目文字)";
inline constexpr const char* BadEncoding = "--encoding 只能是 gbk、utf-8 或 utf-16";
inline constexpr const char* BankRequired = "需要 --bank FILE";
inline constexpr const char* TwoBanks = "--bank 与 --db 指向两个不同的文件";

// What a text argument is, as the messages below name it.
inline constexpr const char* KeywordWhat = "关键字";
inline constexpr const char* TextWhat = "参数 TEXT ";
inline constexpr const char* SqlWhat = "SQL 语句";
inline constexpr const char* KeyWhat = "--key 的值";

inline std::string Quoted(const std::string& s) { return "“" + s + "”"; }

inline std::string UnknownCommand(const std::string& name) { return "未知命令 " + Quoted(name) + " (见 qlq --help)"; }
inline std::string UnknownOption(const std::string& option)
{
    return "未知选项 " + Quoted(option) + " (以 - 开头的参数请写在 -- 之后)";
}
inline std::string OptionNeedsValue(const std::string& option) { return "选项 " + option + " 需要一个值"; }
inline std::string NotANumber(const std::string& option, const std::string& value)
{
    return "选项 " + option + " 需要一个非负整数, 而不是 " + Quoted(value);
}
inline std::string NotUtf8(const std::string& what) { return what + "不是 UTF-8 文本"; }
inline std::string NotInGbk(const std::string& what) { return what + "含有 GBK 中没有的字符"; }
inline std::string NotHexBytes(const std::string& hex) { return Quoted(hex) + " 不是十六进制字节"; }
inline std::string OddHexDigits(const std::string& hex) { return Quoted(hex) + " 的十六进制位数是奇数"; }

// The import's summary, one line each.
inline std::string RowsRead(int n) { return "读入: " + std::to_string(n) + " 题"; }
inline std::string Inserted(int n) { return "新增: " + std::to_string(n) + " 题"; }
inline std::string AlreadyInBank(int n) { return "题库中已有: " + std::to_string(n) + " 题"; }
inline std::string SkippedLines(int n) { return "没有“|”而跳过: " + std::to_string(n) + " 行"; }
inline std::string UndecodableLine(int number, const std::string& encoding)
{
    return "第 " + std::to_string(number) + " 行不是 " + encoding + " 文本 (或含有 GBK 中没有的字符), 已跳过";
}

// qlq ocr.
inline constexpr const char* NoTextInPicture = "图片中没有识别到文字";
inline constexpr const char* NoGoodMatch = "题库中没有足够相似的题目";

// The release signing commands.
inline std::string CannotRunHelper(const std::string& path, const std::string& reason)
{
    return "无法运行 " + path + ": " + reason;
}
inline std::string UnknownReleaseKeyAction(const std::string& action)
{
    return "未知操作 " + Quoted(action) + " (只有 new)";
}
inline std::string SecretKeyWritten(const std::string& file)
{
    return "私钥已写入 " + file + " (请妥善保管, 勿放入任何代码库); 公钥见标准输出";
}
inline std::string NotTheBuiltInKey(const std::string& publicKey)
{
    return "注意: 这不是本程序内置的发布密钥; 只有以公钥 " + publicKey +
           " 构建 (QL_RELEASE_PUBLIC_KEY) 或设置了 QLQUERY_UPDATE_KEY 的程序才接受此发布";
}

inline std::string InfoFileWithoutCrLf(const std::string& file)
{
    return file + " 不以 CR LF 结尾: 程序读取更新信息文件时总是去掉最后两个字符, 最后一行会被截断; "
                  "请以 CR LF 结束每一行后再签名";
}
inline std::string UnclearProgramReplacement(const std::string& file, const std::string& names)
{
    return "注意: " + file + " 中没有名为 qlquery 的 #url; 在没有同名程序的安装中, " + names +
           " 中的第一个可执行文件将替换 qlquery";
}

}  // namespace ql::cli::clitext
