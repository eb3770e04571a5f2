#pragma once
// The file-options page: the project's default rules for finding changed files, open and hidden
// files and the compression level, through the file-options page embedded in it (its compression
// list without "Default"). Next and Back take the word into the project's uDetectChanges, and its
// open-files bit into bEnableLocked. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CPropBkFileOptions;

class CBkWizPropFileAttr : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 327;
    // The wizard's variant of the file-options controls.
    static constexpr int kOptionsDialogId = 328;

    explicit CBkWizPropFileAttr(QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    CPropBkFileOptions* OptionsPage() const { return m_options; }

private:
    void TakeOptions();

    CPropBkFileOptions* m_options;
};
