/*
 * Writes a shell script named xdg-open into a folder of its own and makes that folder the whole of
 * PATH, so a lookup by name finds the script. The script appends its first argument to opened.txt,
 * which Opened() reads back.
 */
#include "tests/support/OpenerStandIn.h"

#include <QFile>

#include <sys/stat.h>

namespace testsupport {

OpenerStandIn::OpenerStandIn(Kind kind) {
    const std::string bin = m_dir / "bin";
    ::mkdir(bin.c_str(), 0755);
    if (kind != Kind::Missing) {
        // sleep needs its full path, since PATH no longer leads to /bin.
        const std::string script = m_dir.WriteFile("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                                                                       (m_dir / "opened.txt") + "'\n/bin/sleep 0.2\nexit " +
                                                                       (kind == Kind::Opens ? "0" : "3") + "\n");
        ::chmod(script.c_str(), 0755);
    }
    m_path.Set("PATH", bin);
}

QStringList OpenerStandIn::Opened() const {
    QFile file(QString::fromStdString(m_dir / "opened.txt"));
    // No file yet means that no page was recorded.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace testsupport
