#pragma once
// The properties of an item of the archive manager's tree, in one modal tab dialog: an archive
// file (page CArchivePropFile), a project's archives (page CArchivePropProject), or for any other
// item only the text "No hay propiedades disponibles". The pages sum sizes on workers of their own;
// the one thing the dialog changes is the "Guardado" flag, written to the archive index's
// BkFiles.lst. The caller runs exec() and then reads IsChanged(). Window thread only.

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

class CArchivePropFile;
class CBkArchiveRecord;
class CBkProjectArchives;
class CLogFile;
class CPropBkShape;
class CTabPageCtrl;
class QLabel;
class QPushButton;

class CArchivePropDlg : public QDialog {
    Q_OBJECT
public:
    // No page: the caption given and the text "No hay propiedades disponibles".
    CArchivePropDlg(const QString& caption, QWidget* parent);
    // An archive file: "Archive File Properties".
    CArchivePropDlg(std::shared_ptr<CBkArchiveRecord> archive, QWidget* parent, CLogFile* log = nullptr);
    // A project's archives: "Archive Project Properties".
    CArchivePropDlg(std::shared_ptr<CBkProjectArchives> group, QWidget* parent, CLogFile* log = nullptr);
    ~CArchivePropDlg() override;

    // Set by OK and by a page that changed a saved flag: the caller refreshes the item.
    bool IsChanged() const { return m_changed; }
    void SetChanged() { m_changed = true; }
    // The pages, for tests.
    const std::vector<CPropBkShape*>& Pages() const { return m_pages; }

    void accept() override;
    void reject() override;

private:
    explicit CArchivePropDlg(QWidget* parent);
    void AddPage(CPropBkShape* page);
    void Finish();
    bool SaveAllPages();
    void CloseAllPages();

    QLabel* m_empty;
    CTabPageCtrl* m_tabs;
    QPushButton* m_apply;
    std::vector<CPropBkShape*> m_pages;
    bool m_changed = false;
    bool m_closed = false;
};
