/*
 * Formats a time as Spanish text, converted to the machine's time zone.
 */
#include "restore/zipview/SpanishDates.h"

#include <QDateTime>
#include <QLocale>

namespace restore {

QString LongDateAndTime(platform::Time time) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(time.Seconds());
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    // The fixed pattern gives 24-hour time: five past nine reads 09:05:00.
    return spanish.toString(local.date(), QLocale::LongFormat) + QStringLiteral(", ") +
           local.time().toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace restore
