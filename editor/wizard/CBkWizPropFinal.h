#pragma once
// The final page: the description and what to do after Finish. Window thread only.

#include <string>

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropFinal : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 363;
    explicit CBkWizPropFinal(QWidget* parent = nullptr);

    void OnSetActive() override;

    // The description edit's text, "Editar propieades del proyecto" and "Iniciar Backup Ahora!".
    std::string Description() const;
    bool EditAfter() const;
    bool StartNow() const;
};
