#pragma once
// The final page: the project's description and what happens after Finish (the project editor
// opened on it, a backup started now). Finish itself, with all it writes, is the sheet's. No Back:
// once here, the ways out are Finish and Cancel. Window thread only.

#include <string>

#include "editor/wizard/CBkWizPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class CBkWizPropFinal : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 363;
    enum Control { kDescription = 1364, kEditAfter = 1363, kStartNow = 1365 };

    explicit CBkWizPropFinal(QWidget* parent = nullptr);

    void OnSetActive() override;
    // Refuses, saying why, a description that the project file cannot hold.
    bool OnWizardFinish() override;

    // The description edit's text (empty: none), "Editar propieades del proyecto" and "Iniciar
    // Backup Ahora!".
    std::string Description() const;
    bool EditAfter() const;
    bool StartNow() const;
    // A note over the page's fields (what Finish changed and why); hidden while empty.
    void ShowNote(const QString& text);
    QLabel* Note() const { return m_note; }

private:
    QLabel* m_note;
    QLineEdit* m_description;
    QCheckBox* m_editAfter;
    QCheckBox* m_startNow;
};
