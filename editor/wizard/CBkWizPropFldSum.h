#pragma once
// Wizard page 5, "Agregar Nueva Carpeta - Resumen": what the folder pass will add, and on Next the
// roots themselves, added to the project in memory only (nothing is written before the caller
// saves a finished project). A folder that is a root of the project already, or that the pass
// lists twice, is refused with a word and the page stays, so that no root is added twice.

#include <string>

#include "editor/wizard/CBkWizPage.h"

class CBkWizTypeListPage;
class QPlainTextEdit;
struct CBkWizPass;

class CBkWizPropFldSum : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 295;
    enum Control { kSummary = 1266 };

    // `pass` is the wizard's folder pass, whose roots Next makes and whose folders it empties; the
    // include and exclude pages give a template or custom pass's roots their type lists.
    CBkWizPropFldSum(CBkWizPass& pass, CBkWizTypeListPage& include, CBkWizTypeListPage& exclude,
                     QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    // The text the page shows for the pass as it stands.
    QString SummaryText() const;
    QPlainTextEdit* Summary() const { return m_summary; }

private:
    // Adds the roots of a template or custom pass; false, having said why, when one is refused
    // (then none is added). `report` gets one "[path]" line per root added.
    bool AddChosenFolders(std::string& report);
    // The word for the first folder that cannot become a root; empty when all can.
    QString RefusedFolder() const;

    CBkWizPass& m_pass;
    CBkWizTypeListPage& m_include;
    CBkWizTypeListPage& m_exclude;
    QPlainTextEdit* m_summary;
};
