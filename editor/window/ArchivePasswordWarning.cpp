/*
 * Asks projects::WarnArchivePassword about a password and, when it raises a warning, leaves the
 * decision to the person.
 */
#include "editor/window/ArchivePasswordWarning.h"

#include "common/SpanishErrors.h"
#include "gui/widgets/MessageBox.h"
#include "projects/stored/TypedValues.h"

namespace editor {

bool KeepArchivePassword(QWidget* owner, const QString& caption, std::string_view password, bool strongEncryption) {
    const platform::Status portable = projects::WarnArchivePassword(password, strongEncryption);
    if (portable)
        return true;
    // No is the preselected button, and any answer other than Yes counts as a refusal, so the
    // password is not kept by accident.
    return gui::AskMessageBox(QMessageBox::Warning, caption,
                              QString::fromStdString(common::SpanishErrorText(portable.GetError())) +
                                  QStringLiteral(".\n\n¿Usar este password de todos modos?"),
                              QMessageBox::Yes | QMessageBox::No, owner, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace editor
