// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/DownloadPlan.h"

#include "upgrade/http/HttpAddress.h"
#include "upgrade/install/UpgradeFiles.h"

namespace ql::upgrade {

DownloadPlan PlanDownload(const std::string& address, const std::string& targetValue, const std::string& digest,
                          const TauUpgradePlaces& places, std::string_view allowedSchemes)
{
    DownloadPlan plan;
    if (!SchemeAllowed(address, allowedSchemes)) {
        plan.refused = DownloadRefusal::Address;
        return plan;
    }
    // Every file of a signed release carries its digest; one without cannot
    // be checked and is never installed.
    if (digest.empty()) {
        plan.refused = DownloadRefusal::NoDigest;
        return plan;
    }
    if (!targetValue.empty()) {
        std::string expanded = ExpandPathVariables(targetValue, true, places);
        if (expanded.find('/') == std::string::npos)
            expanded = places.appDir + expanded;
        const auto contained = ContainedTarget(expanded, places);
        if (!contained) {
            plan.refused = DownloadRefusal::Target;
            return plan;
        }
        plan.target = *contained;
        plan.namedTarget = true;
    } else {
        plan.target = places.appDir + LastPathComponent(address);
    }
    plan.download = plan.target + kTempSuffix;
    return plan;
}

}  // namespace ql::upgrade
