// SPDX-License-Identifier: GPL-3.0-or-later
// The self-upgrade program's command and the moves it plans from what it
// finds; its runs are tried in SelfUpgradeTest.
#include "upgrade/install/selfupgrade/MovePlan.h"

#include <gtest/gtest.h>

namespace ql::upgrade {
namespace {

TEST(MovePlan, TheCommandSplitsAtTheFirstSpacePlus)
{
    const struct {
        std::vector<std::string> arguments;
        HandOverCommand expected;
    } cases[] = {
        {{"/opt/q/qlquery", "+/afterupgrade0"}, {"/opt/q/qlquery", "/afterupgrade", false}},
        {{"/opt/q/qlquery", "+/afterupgrade1"}, {"/opt/q/qlquery", "/afterupgrade", true}},
        {{"/opt/a+b/qlquery", "+ 0"}, {"/opt/a+b/qlquery", " ", false}},
        {{"/opt/my dir/qlquery", "+/x /y0"}, {"/opt/my dir/qlquery", "/x /y", false}},
        {{"/opt/q/qlquery"}, {"/opt/q/qlquery", "", false}},
        // As the program passes them: a directory holding " +" stays whole.
        {{"/opt/a +b/qlquery", "+/afterupgrade0"}, {"/opt/a +b/qlquery", "/afterupgrade", false}},
        {{"/opt/a +b/qlquery", "+/afterupgrade1"}, {"/opt/a +b/qlquery", "/afterupgrade", true}},
        {{"/opt/a +b/qlquery", "+/x /y0"}, {"/opt/a +b/qlquery", "/x /y", false}},
    };
    for (const auto& c : cases) {
        const HandOverCommand got = ParseHandOverCommand(c.arguments);
        EXPECT_EQ(got.programPath, c.expected.programPath) << c.arguments[0];
        EXPECT_EQ(got.restartArgs, c.expected.restartArgs) << c.arguments[0];
        EXPECT_EQ(got.externalSetup, c.expected.externalSetup) << c.arguments[0];
    }
}

TEST(MovePlan, OnlyOurDownloadsMoveAndTheFirstProgramReplacesTheRunningOne)
{
    const std::string app = "/opt/q/";
    const std::string exe = app + "qlquery";
    const struct {
        const char* what;
        bool externalSetup;
        std::vector<std::string> queue;
        std::set<std::string> ours, programs, executables;
        std::vector<PlannedMove> moves;
        std::string setup;
    } cases[] = {
        {"queued targets in queue order, then the directory's own by name",
         false,
         {"/srv/x/z.dat", app + "data/a.dat"},
         {"/srv/x/z.dat.uTMP", app + "data/a.dat.uTMP", app + "help.htm.uTMP", app + "b.txt.uTMP"},
         {},
         {},
         {{"/srv/x/z.dat.uTMP", "/srv/x/z.dat", false},
          {app + "data/a.dat.uTMP", app + "data/a.dat", false},
          {app + "b.txt.uTMP", app + "b.txt", false},
          {app + "help.htm.uTMP", app + "help.htm", false}},
         ""},
        {"a queued target whose download is not ours is left",
         false,
         {app + "x.dat", app + "y.dat"},
         {app + "y.dat.uTMP"},
         {},
         {},
         {{app + "y.dat.uTMP", app + "y.dat", false}},
         ""},
        {"the program's own download replaces it; another program keeps its name",
         false,
         {},
         {exe + ".uTMP", app + "tool.uTMP"},
         {exe + ".uTMP", app + "tool.uTMP"},
         {},
         {{exe + ".uTMP", exe, true}, {app + "tool.uTMP", app + "tool", false}},
         ""},
        {"without one, the first program (by name) takes the program's name",
         false,
         {},
         {app + "b-new.uTMP", app + "a-new.uTMP", app + "lib.so.uTMP"},
         {app + "b-new.uTMP", app + "a-new.uTMP"},
         {},
         {{app + "a-new.uTMP", exe, true},
          {app + "b-new.uTMP", app + "b-new", false},
          {app + "lib.so.uTMP", app + "lib.so", false}},
         ""},
        {"an external setup is run instead, under its own name",
         true,
         {},
         {app + "setup.uTMP"},
         {app + "setup.uTMP"},
         {},
         {{app + "setup.uTMP", app + "setup", true}},
         app + "setup"},
        {"downloads below the directory move only when queued",
         false,
         {},
         {app + "sub/p.uTMP", "/elsewhere/p.uTMP"},
         {app + "sub/p.uTMP"},
         {},
         {},
         ""},
        {"another program of the installation keeps its name; the program stays",
         false,
         {},
         {app + "qlq.uTMP"},
         {app + "qlq.uTMP"},
         {"qlquery", "qlq"},
         {{app + "qlq.uTMP", app + "qlq", false}},
         ""},
        {"a new program beside another one's update takes the program's name",
         false,
         {},
         {app + "qlq.uTMP", app + "qlquery-2.uTMP"},
         {app + "qlq.uTMP", app + "qlquery-2.uTMP"},
         {"qlquery", "qlq"},
         {{app + "qlq.uTMP", app + "qlq", false}, {app + "qlquery-2.uTMP", exe, true}},
         ""},
        {"a queued download is planned once",
         false,
         {app + "a.dat", app + "a.dat"},
         {app + "a.dat.uTMP"},
         {},
         {},
         {{app + "a.dat.uTMP", app + "a.dat", false}},
         ""},
    };
    for (const auto& c : cases) {
        MoveFacts facts;
        facts.programPath = exe;
        facts.externalSetup = c.externalSetup;
        facts.queue = c.queue;
        facts.ours = c.ours;
        facts.programs = c.programs;
        facts.executables = c.executables;
        const MovePlan plan = PlanMoves(facts);
        EXPECT_EQ(plan.moves, c.moves) << c.what;
        EXPECT_EQ(plan.setupPath, c.setup) << c.what;
    }
}

}  // namespace
}  // namespace ql::upgrade
