#pragma once
// Wizard page 3, "Seleccionar Archivos que se incluirán": the types the roots of the folder pass
// include, and whether they take the listed types only or all files ("Todos"). Next is offered
// with "Todos", or with at least one ticked row (template) or one row (custom).

#include "editor/wizard/CBkWizTypeListPage.h"

class QComboBox;

class CBkWizPropInclude : public CBkWizTypeListPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 293;
    enum Control { kMethod = 1030 };

    // `pass` is the wizard's folder pass; Next takes the include method into it.
    explicit CBkWizPropInclude(CBkWizPass& pass, QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;

    QComboBox* Method() const { return m_method; }

protected:
    void UpdateButtons() override;

private:
    QComboBox* m_method;
};
