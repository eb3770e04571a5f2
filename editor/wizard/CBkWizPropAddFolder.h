#pragma once
// Wizard page 6, "Agregar otras Carpetas": another folder pass (back to the template page) or on
// to the target. There is no Back: the roots of the pass just ended are in the project already.

#include "editor/wizard/CBkWizPage.h"

class QRadioButton;

class CBkWizPropAddFolder : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 296;
    enum Control { kMore = 1259, kNoMore = 1260 };

    explicit CBkWizPropAddFolder(QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;

    QRadioButton* More() const { return m_more; }
    QRadioButton* NoMore() const { return m_noMore; }

private:
    QRadioButton* m_more;
    QRadioButton* m_noMore;
};
