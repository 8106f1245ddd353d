// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a copy of the program, for the single-instance tests.
//   first NAME   takes the lock if it can, prints "first" or "second", and as
//                first copy prints "raised" whenever a second copy asks; it
//                runs until killed (or 60 s pass).
//   second NAME  prints "first" or "second"; as second copy asks the first to
//                raise and prints "asked 1|0" and "path <first copy's path>".
#include "platform/qt/SingleInstance.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    ql::qt::SingleInstance guard(QString::fromLocal8Bit(argv[2]));
    const bool first = guard.IsFirst();
    std::printf("%s\n", first ? "first" : "second");
    std::fflush(stdout);
    if (std::strcmp(argv[1], "first") == 0 && first) {
        QObject::connect(&guard, &ql::qt::SingleInstance::raiseRequested, [] {
            std::printf("raised\n");
            std::fflush(stdout);
        });
        QTimer::singleShot(60000, &app, &QCoreApplication::quit);
        return app.exec();
    }
    if (!first) {
        const bool asked = guard.AskFirstToRaise();
        std::printf("asked %d\npath %s\n", asked ? 1 : 0, guard.RunningExecutablePath().toLocal8Bit().constData());
    }
    return 0;
}
