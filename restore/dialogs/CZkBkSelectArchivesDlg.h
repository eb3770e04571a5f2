#pragma once
// Where each older archive of a restore's chain is read from (dialog 282, "Seleccionar copia de
// archivos locales"): one row per archive that some file needs, newest first, ticked to read its
// copy in the program's backup folder, unticked to read it from a removable disk or a file the
// person points to. A row whose copy is not there is grey and never changes. "Selecc. Todo",
// "Limpiar Todo" and "Inv" tick, untick and swap every row; Space and a click on a row's box swap one.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Questions.h"

class QLabel;
class QTreeWidget;

class CZkBkSelectArchivesDlg : public QDialog {
    Q_OBJECT
public:
    enum Result { Ok = 1, Cancel = 2 };
    // A row's state image.
    enum State { kUnticked = 1, kTicked = 2, kNoCopy = 3 };

    CZkBkSelectArchivesDlg(const std::string& caption, std::vector<platform::ui::TickRow> rows, QWidget* owner);

    // The rows as the person left them; read only after OK.
    std::vector<platform::ui::TickRow> Rows() const;
    int State(int row) const;
    QTreeWidget* List() const { return m_list; }
    QString SelectionText() const;

    void SelectAll();
    void ClearAll();
    void Invert();

    void reject() override { done(Cancel); }

private:
    // Every row that has a copy takes the state `change` gives for its state now.
    void SetAll(const std::function<int(int)>& change);
    void ShowSelection();

    std::vector<platform::ui::TickRow> m_rows;
    QTreeWidget* m_list;
    QLabel* m_selection;
};
