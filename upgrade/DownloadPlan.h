// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/install/FileList.h"
#include "upgrade/install/UpgradePlaces.h"

#include <optional>
#include <string>
#include <string_view>

namespace ql::upgrade {

// Why a file entry of a release is not fetched.
enum class DownloadRefusal {
    Address,   // its address uses a scheme not allowed for it
    NoDigest,  // it carries no digest, so it could never be checked
    Target,    // its target climbs out of every allowed place
};

// What one file entry ("address[=target]") becomes: the file it is fetched
// into and the file that download replaces, or why it is not fetched.
struct DownloadPlan {
    std::optional<DownloadRefusal> refused;
    std::string target;    // where it is installed
    std::string download;  // target + ".uTMP": where it is written until then
    // The entry named its target: the list keeps the resolved target and its
    // directories are made before the download.
    bool namedTarget = false;

    bool operator==(const DownloadPlan&) const = default;
};

// A named target has its path variables expanded, lands in the application
// directory when it names no directory and is refused when it climbs out of
// every place; without one, the download replaces the file of the address's
// name in the application directory.
DownloadPlan PlanDownload(const std::string& address, const std::string& targetValue, const std::string& digest,
                          const TauUpgradePlaces& places, std::string_view allowedSchemes);

}  // namespace ql::upgrade
