#pragma once
// The template page, where each folder pass begins: a folder-type handler, a file-type template or
// the custom selection. Next (or a double click on the list) sets the pass's mode and goes to the
// handler's page or to the folder page. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class QTreeWidget;
struct CBkWizPass;

class CBkWizPropFldType : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 292;
    enum Control { kList = 1263 };

    // `pass` is the wizard's folder pass, which Next starts.
    explicit CBkWizPropFldType(CBkWizPass& pass, QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;

    QTreeWidget* List() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rows: the handlers, the template groups but the registered types' group, the custom row.
    void FillRows();

    CBkWizPass& m_pass;
    QTreeWidget* m_list;
    bool m_filled = false;
};
