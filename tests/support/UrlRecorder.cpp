// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/UrlRecorder.h"

#include <QDesktopServices>

namespace ql::test {

UrlRecorder::UrlRecorder(QStringList schemes) : schemes_(std::move(schemes))
{
    // The slot is named as a string, so QDesktopServices reaches Open through Qt's meta-object
    // system.
    for (const QString& scheme : schemes_)
        QDesktopServices::setUrlHandler(scheme, this, "Open");
}

UrlRecorder::~UrlRecorder()
{
    // Removing the handlers returns these schemes to default handling once the recorder is gone.
    for (const QString& scheme : schemes_)
        QDesktopServices::unsetUrlHandler(scheme);
}

// URLs are kept in the order they were opened.
void UrlRecorder::Open(const QUrl& url) { opened.push_back(url); }

}  // namespace ql::test
