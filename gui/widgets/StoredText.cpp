/*
 * Text left unedited gives back the stored bytes themselves, since bytes that are not UTF-8 would
 * not survive QString.
 */
#include "gui/widgets/StoredText.h"

namespace gui {

QString ShownText(const std::string& stored) { return QString::fromStdString(stored); }

std::string TakenText(const QString& shown, const std::string& stored) {
    return shown == ShownText(stored) ? stored : shown.toStdString();
}

}  // namespace gui
