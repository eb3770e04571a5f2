#include "gui/widgets/DateEditFormat.h"

#include <QLocale>

#include "common/TimeSizeSystem.h"
#include "platform/core/Time.h"

namespace gui {

// A day whose fields cannot be taken for one another (22 November 2033), written as the lists
// write dates; its figures then become the picker's fields.
QString LocaleDateEditFormat() {
    const QString sample = QString::fromStdString(common::FormatDateLocale(platform::Time::FromLocal(2033, 11, 22, 12, 0, 0)));
    QString format;
    int fields = 0;
    for (int i = 0; i < sample.size();) {
        if (!sample[i].isDigit()) {
            if (sample[i].isLetter())
                return QLocale().dateFormat(QLocale::ShortFormat);  // month or day names: Qt's own
            format += sample[i] == QLatin1Char('\'') ? QStringLiteral("''") : QString(sample[i]);
            ++i;
            continue;
        }
        int end = i;
        while (end < sample.size() && sample[end].isDigit())
            ++end;
        const QString figures = sample.mid(i, end - i);
        if (figures == QLatin1String("2033"))
            format += QStringLiteral("yyyy");
        else if (figures == QLatin1String("33"))
            format += QStringLiteral("yy");
        else if (figures == QLatin1String("11"))
            format += QStringLiteral("MM");
        else if (figures == QLatin1String("22"))
            format += QStringLiteral("dd");
        else
            return QLocale().dateFormat(QLocale::ShortFormat);
        ++fields;
        i = end;
    }
    return fields == 3 ? format : QLocale().dateFormat(QLocale::ShortFormat);
}

}  // namespace gui
