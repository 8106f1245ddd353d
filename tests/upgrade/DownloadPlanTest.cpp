// SPDX-License-Identifier: GPL-3.0-or-later
// Where each file entry of a release is fetched and installed, or why not.
#include "upgrade/DownloadPlan.h"

#include "upgrade/http/HttpAddress.h"

#include <gtest/gtest.h>

namespace ql::upgrade {
namespace {

TEST(DownloadPlan, EachEntryBecomesItsTargetOrARefusal)
{
    TauUpgradePlaces places;
    places.appDir = "/opt/qlq/";
    places.exeName = "/opt/qlq/qlquery";
    places.tempDir = "/run/user/1000/";
    const std::string digest(64, 'a');
    using R = DownloadRefusal;
    const struct {
        const char* address;
        const char* target;
        std::string digest;
        std::string_view schemes;
        DownloadPlan expected;
    } cases[] = {
        // No target: the address's file name in the application directory.
        {"http://h/r/help.htm", "", digest, kEveryScheme, {{}, "/opt/qlq/help.htm", "/opt/qlq/help.htm.uTMP", false}},
        {"http://h/r/a%20b.dat?x",
         "",
         digest,
         kWebSchemes,
         {{}, "/opt/qlq/a%20b.dat?x", "/opt/qlq/a%20b.dat?x.uTMP", false}},
        // A named target: variables expanded, a bare name in the application
        // directory, "." and ".." resolved while they stay inside a place.
        {"http://h/q.mdb",
         "%current%data\\q.mdb",
         digest,
         kWebSchemes,
         {{}, "/opt/qlq/data/q.mdb", "/opt/qlq/data/q.mdb.uTMP", true}},
        {"http://h/q.mdb", "q.mdb", digest, kWebSchemes, {{}, "/opt/qlq/q.mdb", "/opt/qlq/q.mdb.uTMP", true}},
        {"http://h/q.mdb",
         "%current%data/../q.mdb",
         digest,
         kWebSchemes,
         {{}, "/opt/qlq/q.mdb", "/opt/qlq/q.mdb.uTMP", true}},
        {"http://h/t.txt",
         "%temp%t.txt",
         digest,
         kWebSchemes,
         {{}, "/run/user/1000/t.txt", "/run/user/1000/t.txt.uTMP", true}},
        // Refused: a scheme the list does not allow, no digest, a target
        // that climbs out of every place. The address is judged first.
        {"file:///etc/passwd", "", digest, kWebSchemes, {R::Address, "", "", false}},
        {"ftp://h/a.dat", "", "", kEveryScheme, {R::Address, "", "", false}},
        {"http://h/a.dat", "", "", kWebSchemes, {R::NoDigest, "", "", false}},
        {"http://h/a.dat", "%current%../../etc/cron.d/x", digest, kWebSchemes, {R::Target, "", "", false}},
        {"http://h/a.dat", "", "", kEveryScheme, {R::NoDigest, "", "", false}},
    };
    for (const auto& c : cases) {
        const DownloadPlan plan = PlanDownload(c.address, c.target, c.digest, places, c.schemes);
        EXPECT_EQ(plan, c.expected) << c.address << " = " << c.target << ": " << plan.target;
    }
}

}  // namespace
}  // namespace ql::upgrade
