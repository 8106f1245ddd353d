#pragma once

#include <cstddef>

// Names shared by the program and its self-upgrade program.
namespace ql::upgrade {

// The self-upgrade program, written into the temporary directory.
inline constexpr char kUpgraderName[] = "Zevarodu4.exe";
// Next to it: one target path per line, each ending with CR LF.
inline constexpr char kQueueFileName[] = "UpgraderQueue.txt";
// Next to it: why the last upgrade was rolled back, for the program to report.
inline constexpr char kFailureFileName[] = "UpgraderFailure.txt";
// A downloaded file waits under its target path plus this suffix.
inline constexpr char kTempSuffix[] = ".uTMP";
inline constexpr std::size_t kTempSuffixLength = sizeof kTempSuffix - 1;
// While files are put in place, the file each one replaces is kept under its
// path plus this suffix until every new file is in place.
inline constexpr char kBackupSuffix[] = ".uOLD";

}  // namespace ql::upgrade
