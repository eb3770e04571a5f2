#include "gui/widgets/FileDialogFilter.h"

namespace gui {

namespace {

// The characters Qt takes within a filter's parentheses, less the blank that separates patterns
// and the brackets it would read as a set of characters.
bool IsPlainFilterCharacter(QChar c) {
    if (c.unicode() >= 0x80)
        return false;
    if (c.isLetterOrNumber())
        return true;
    return QStringLiteral("_.,*?+;#-@{}/!<>$%&=^~:|").contains(c);
}

}  // namespace

QString FileDialogFilter(const QString& description, const QString& pattern) {
    QString safe;
    safe.reserve(pattern.size());
    for (const QChar c : pattern)
        safe += IsPlainFilterCharacter(c) ? c : QLatin1Char('?');
    return description + QStringLiteral(" (") + safe + QLatin1Char(')');
}

}  // namespace gui
