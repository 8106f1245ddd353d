// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace ql::test {

// Takes the addresses of the given schemes that the program hands to the
// desktop and records them instead of opening them, until it goes.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(QStringList schemes);
    ~UrlRecorder() override;
    UrlRecorder(const UrlRecorder&) = delete;
    UrlRecorder& operator=(const UrlRecorder&) = delete;

    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url);

private:
    QStringList schemes_;
};

}  // namespace ql::test
