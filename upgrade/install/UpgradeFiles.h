// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// Names shared by the program and its self-upgrade program.
namespace ql::upgrade {

// The self-upgrade program, written into a private directory of its own.
inline constexpr char kUpgraderName[] = "Zevarodu4.exe";
// Next to it: one target path per line, each ending with CR LF.
inline constexpr char kQueueFileName[] = "UpgraderQueue.txt";
// The queue and the downloads list name a few files; larger ones are not ours.
inline constexpr size_t kMaxHandOverFileBytes = 1024 * 1024;
// Next to it: every download of this upgrade that was received whole and
// checked, one path per line ending with CR LF. Nothing else is installed.
inline constexpr char kDownloadsFileName[] = "UpgraderDownloads.txt";
// Prefix of the private directory made for one hand-over in the temporary
// directory; the next start removes those left over.
inline constexpr char kHandOverPrefix[] = "qlquery-upgrade-";
// A downloaded file waits under its target path plus this suffix.
inline constexpr char kTempSuffix[] = ".uTMP";
inline constexpr std::size_t kTempSuffixLength = sizeof kTempSuffix - 1;
// While files are put in place, the file each one replaces is kept under its
// path plus this suffix until every new file is in place.
inline constexpr char kBackupSuffix[] = ".uOLD";
// The variable through which the self-upgrade program tells the restarted
// program its report when the state directory cannot hold it (full).
inline constexpr char kUpgradeReportVariable[] = "QLQUERY_UPGRADE_REPORT";
// For tests: the self-upgrade program stops itself (SIGSTOP) before the
// step of its file moves with this number (1 is the first).
inline constexpr char kStopAtStepVariable[] = "QLQUERY_UPGRADE_STOP_AT_STEP";

}  // namespace ql::upgrade
