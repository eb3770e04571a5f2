#pragma once
// One page of the new-project wizard: the side picture on the left, the bold title on top and the
// page's own controls in Body(). The sheet (CBkProjectWizard) asks the page where Next and Back go
// and calls OnSetActive each time it shows the page; the page sets the sheet's buttons there.
// The sheet hands every page the project it fills (Project()); what else a page reads or edits it
// is given when it is made, and it keeps its own answers. Window thread only.

#include <QString>
#include <QWidget>

class CBkProject;
class CBkProjectWizard;
class CTitleStatic;

class CBkWizPage : public QWidget {
    Q_OBJECT
public:
    // Results of OnWizardNext and OnWizardBack besides a page index.
    static constexpr int kDefault = -1;  // the sheet's ordinary next (or previous) page
    static constexpr int kStay = -2;     // stay on this page (a message was shown, or a veto)
    // Ids of the shared controls.
    static constexpr int kSidePictureId = 1262;
    static constexpr int kTitleId = 1261;

    // `caption` is the page's caption (the sheet's title while the page shows) and, until SetTitle
    // changes it, the title label's text.
    CBkWizPage(int dialogId, const QString& caption, QWidget* parent = nullptr);
    ~CBkWizPage() override;

    // Called each time the sheet shows the page. The base sets nothing.
    virtual void OnSetActive();
    // Where Next and Back go: a page index, kDefault or kStay. The base answers kDefault.
    virtual int OnWizardNext();
    virtual int OnWizardBack();
    // Finish pressed on this page; false keeps the wizard open. The base answers true; the sheet
    // then writes what Finish writes.
    virtual bool OnWizardFinish();

    // Lay the page's controls out in here.
    QWidget* Body() const { return m_body; }
    int DialogId() const { return m_dialogId; }
    const QString& Caption() const { return m_caption; }
    // The bold title label above the body.
    void SetTitle(const QString& title);
    CTitleStatic* TitleLabel() const { return m_title; }

    // The caption of the pages' message boxes: the program's title.
    static QString AppTitle();

protected:
    // The sheet the page was added to, for its buttons, its type groups and templates; null
    // before AddPage.
    CBkProjectWizard* Sheet() const { return m_sheet; }
    // The sheet's buttons (CBkProjectWizard::PSWIZB_*), while the page shows.
    void SetWizardButtons(int flags) const;
    // The project the wizard fills; valid once the page was added.
    CBkProject& Project() const { return *m_project; }

private:
    friend class CBkProjectWizard;
    CBkProjectWizard* m_sheet = nullptr;
    CBkProject* m_project = nullptr;
    int m_dialogId;
    QString m_caption;
    CTitleStatic* m_title;
    QWidget* m_body;
};
