#pragma once
// The mail handler: the data folders of the user's mail program, Thunderbird or Evolution, under
// the home folder. Window thread only.

#include "editor/wizard/CBkWizFolderTypePage.h"

class QRadioButton;

class CBkWizPropMailLoc : public CBkWizFolderTypePage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 308;
    enum Control { kThunderbird = 1282, kEvolution = 1283 };
    // The mail programs, as the radios number them.
    enum Program { kProgramThunderbird = 0, kProgramEvolution = 1 };

    explicit CBkWizPropMailLoc(QWidget* parent = nullptr);

    std::string GetName() const override;
    std::string GetShortName() const override;
    uint16_t GetIconId() const override;
    std::vector<HandlerRoot> Roots() const override;

    // The radio ticked.
    int Program() const;

protected:
    std::string SummaryDetail() const override;

private:
    QRadioButton* m_thunderbird;
    QRadioButton* m_evolution;
};
