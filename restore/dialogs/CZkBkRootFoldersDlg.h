#pragma once
// The root folders of a restore (dialog 281, "Editar Carpeta Raíz del Backup"): one row per root
// folder of the backup, "Folder 1", "Folder 2", ... with the folder its files go back to. "Editar"
// (or a double click) edits the selected row's folder in the add-folder dialog, typed or browsed;
// "Restaurar aquí" (OK) hands every row's folder back, "Cancelar restauración" ends the restore.

#include <QDialog>

#include <string>
#include <vector>

#include "platform/ui/Questions.h"

class QTreeWidget;

class CZkBkRootFoldersDlg : public QDialog {
    Q_OBJECT
public:
    enum Result { Ok = 1, Cancel = 2 };

    CZkBkRootFoldersDlg(const std::string& caption, std::vector<platform::ui::FolderRow> rows, QWidget* owner);

    // The rows as the person left them (each folder with a trailing "/"); read only after OK.
    std::vector<platform::ui::FolderRow> Rows() const;
    QTreeWidget* List() const { return m_list; }
    // The selected row's folder replaced, as "Editar" does once the folder was picked.
    void SetSelectedFolder(const std::string& folder);

    void reject() override { done(Cancel); }

private:
    void OnEdit();

    QTreeWidget* m_list;
};
