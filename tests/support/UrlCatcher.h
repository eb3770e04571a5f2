#pragma once
// Stands in for the desktop's opener in tests: installed with QDesktopServices::setUrlHandler(scheme,
// &catcher, "Open"), it records each address the program asked the desktop to open.

#include <QList>
#include <QObject>
#include <QUrl>

namespace testsupport {

class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void Open(const QUrl& url) { opened.append(url); }

public:
    QList<QUrl> opened;
};

}  // namespace testsupport
