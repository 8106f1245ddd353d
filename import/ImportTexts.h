// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The fixed texts of the question import, shared by the import form and qlq.
// UTF-8, as shown to people.
namespace ql::importtext {

inline constexpr const char* FormCaption = "导入新题目";
inline constexpr const char* ImportTitle = "正在导入用户自定义数据";
inline constexpr const char* SaveTitle = "正在保存用户自定义数据";
inline constexpr const char* FlagTitle = "正在更新导入标志";
inline constexpr const char* FileMissing = "题库文件不存在!";
inline constexpr const char* ImportFailedPrefix = "导入用户自定义题库进行预览失败!原因:";
inline constexpr const char* SaveFailedPrefix = "保存用户自定义题库失败!原因:";
inline constexpr const char* SaveSucceeded = "保存数据成功!";

}  // namespace ql::importtext
