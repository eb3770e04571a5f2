#pragma once
// Wizard page 4, "Seleccionar Archivos que se excluirán": the types the roots of the folder pass
// leave out. Back and Next are always offered: excluding nothing is a fine answer.

#include "editor/wizard/CBkWizTypeListPage.h"

class CBkWizPropExclude : public CBkWizTypeListPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 294;

    // `pass` is the wizard's folder pass.
    explicit CBkWizPropExclude(CBkWizPass& pass, QWidget* parent = nullptr);

    void OnSetActive() override;
};
