/*
 * Asks for confirmation with the caller's caption and question, adding a line that names the path
 * and says the disk is not touched.
 */
#include "editor/window/RootRemovalQuestion.h"

#include <memory>

#include "gui/widgets/MessageBox.h"

namespace editor {

bool AskRemoveRootFolder(QWidget* owner, const QString& caption, const QString& question, const std::string& path) {
    std::unique_ptr<QMessageBox> box(gui::MakeMessageBox(QMessageBox::Warning, caption, question,
                                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner));
    box->setInformativeText(QStringLiteral("Solo se quita \"%1\" de la lista del proyecto: la carpeta y sus "
                                           "archivos no se borran del disco.")
                                .arg(QString::fromStdString(path)));
    // No and Cancel both give false, so the caller cannot tell them apart.
    return box->exec() == QMessageBox::Yes;
}

}  // namespace editor
