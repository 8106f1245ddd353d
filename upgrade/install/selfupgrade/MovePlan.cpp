// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/install/selfupgrade/MovePlan.h"

#include "upgrade/install/UpgradeFiles.h"

#include <algorithm>

namespace ql::upgrade {

// Two arguments whose second starts with "+" are split directly, so a path holding " +" stays
// whole; for example {"/opt/a/prog", "+-x1"} gives programPath "/opt/a/prog", restartArgs "-x" and
// externalSetup true, while a bare "+" gives empty arguments and no setup.
HandOverCommand ParseHandOverCommand(const std::vector<std::string>& arguments)
{
    // As the program passes them: a path that itself holds " +" stays whole.
    if (arguments.size() == 2 && arguments[1].starts_with("+")) {
        HandOverCommand out;
        out.programPath = arguments[0];
        const std::string rest = arguments[1].substr(1);
        out.externalSetup = rest.ends_with("1");
        out.restartArgs = rest.empty() ? std::string() : rest.substr(0, rest.size() - 1);
        return out;
    }
    std::string command;
    for (const std::string& a : arguments)
        command += a + " ";
    HandOverCommand out;
    // The join leaves a trailing space after every argument, so the method digit sits second from
    // the end.
    out.externalSetup = command.size() >= 2 && command[command.size() - 2] == '1';

    // "<program path> +<restart arguments><digit> "; " +" separates them so a
    // "+" inside a directory name does not.
    out.programPath = command;
    if (const auto plus = command.find(" +"); plus != std::string::npos) {
        out.programPath = command.substr(0, plus);
        const std::string rest = command.substr(plus + 2);
        // Drops the digit and the trailing space: "/p +-v 0 " leaves rest "-v 0 " and restartArgs
        // "-v ".
        out.restartArgs = rest.size() >= 2 ? rest.substr(0, rest.size() - 2) : std::string();
    }
    // Removes the space the join appended, which stays when no " +" was found.
    while (!out.programPath.empty() && out.programPath.back() == ' ')
        out.programPath.pop_back();
    return out;
}

std::string DirectoryOf(const std::string& programPath)
{
    const auto slash = programPath.rfind('/');
    // A bare file name has no directory part, so it is taken as the current directory.
    return slash == std::string::npos ? std::string("./") : programPath.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& programPath)
{
    const auto slash = programPath.rfind('/');
    return slash == std::string::npos ? programPath : programPath.substr(slash + 1);
}

MovePlan PlanMoves(const MoveFacts& facts)
{
    MovePlan plan;
    const std::string appDir = DirectoryOf(facts.programPath);
    const auto isOurs = [&](const std::string& download) { return facts.ours.count(download) != 0; };
    const auto planned = [&](const std::string& download) {
        return std::any_of(plan.moves.begin(), plan.moves.end(),
                           [&](const PlannedMove& m) { return m.download == download; });
    };
    // When a download of the program's own name is ours, the program is already replaced and no
    // other program download is renamed onto it.
    bool programReplaced = isOurs(facts.programPath + kTempSuffix);

    for (const std::string& line : facts.queue) {
        const std::string download = line + kTempSuffix;
        // The planned check keeps a target queued twice from being moved twice.
        if (isOurs(download) && !planned(download))
            plan.moves.push_back({download, line, line == facts.programPath});
    }

    // The downloads of the application directory itself, in name order.
    std::vector<std::string> downloads;
    // Only direct entries of the application directory with the suffix qualify; a later '/' means
    // a subdirectory.
    for (const std::string& download : facts.ours)
        if (download.size() > appDir.size() && download.compare(0, appDir.size(), appDir) == 0 &&
            download.find('/', appDir.size()) == std::string::npos && download.ends_with(kTempSuffix))
            downloads.push_back(download);
    std::sort(downloads.begin(), downloads.end());

    for (const std::string& download : downloads) {
        if (planned(download))
            continue;
        // For appDir "/opt/a/" and "/opt/a/tool.uTMP" this gives "tool".
        std::string name = download.substr(appDir.size(), download.size() - appDir.size() - kTempSuffixLength);
        bool program = appDir + name == facts.programPath;
        // Only the first qualifying program in name order takes this branch, since programReplaced
        // is then set.
        if (!programReplaced && facts.programs.count(download) != 0 && facts.executables.count(name) == 0) {
            if (facts.externalSetup)
                plan.setupPath = appDir + name;
            else
                name = FileNameOf(facts.programPath);
            program = true;
            programReplaced = true;
        }
        plan.moves.push_back({download, appDir + name, program});
    }
    return plan;
}

}  // namespace ql::upgrade
