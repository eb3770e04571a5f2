#pragma once
// What happens at the end of a project's run: which results are told by a message window and by
// e-mail, the address the e-mails go to, and the shut-down after the run. A sub-page of the
// project's actions dialog and of the wizard. The host sets Actions, loads, and reads it back after
// a save that accepted; the commands before and after a run are not offered and pass through.
// Window thread only.

#include "gui/widgets/CPropBkShape.h"
#include "projects/project/CBkProjectActions.h"

struct CZkBkNotifyAccount;
class QCheckBox;
class QLineEdit;

class CPropBkActions : public CPropBkShape {
    Q_OBJECT
public:
    enum Control {
        kErrorMessage = 1376,
        kErrorMail = 1377,
        kWarningMessage = 1378,
        kWarningMail = 1379,
        kCompleteMessage = 1380,
        kCompleteMail = 1381,
        kNotifyAddress = 1382,
        kShutDown = 1390,
        kRunBefore = 1383,
        kRunAfter = 1387,
    };

    explicit CPropBkActions(QWidget* parent = nullptr);

    // Save: refuses, saying why, an address that cannot be one (no "@", or a blank or line break
    // inside), and a mail newly asked for that MailAccount cannot send (no server, no sender or no
    // address to send to: projects::CheckMailCanBeSent); nothing is taken then. An empty address is kept empty.
    bool SaveData(bool save) override;

    CBkProjectActions Actions;
    // The configuration's mail account (not owned); null: none.
    const CZkBkNotifyAccount* MailAccount = nullptr;

private:
    CBkProjectActions m_loaded;
    QCheckBox* m_checks[6];
    QLineEdit* m_address;
    QCheckBox* m_shutDown;
};
