#pragma once
// "Notificar": the mail account that backup runs send their results through, on the sheet's copy,
// and "Enviar Test", which sends a test mail with the values on the page from a worker thread
// while the sheet stays usable; closing the sheet cancels a test mail still on its way. The stored password is
// never shown: the edit tells that one is set, and leaving it untouched keeps it. The port must be
// 1 to 65535. An account that would leave projects unable to send the mail they ask for (no server,
// no sender, no recipient where the account was able to send it) is taken only once the person
// confirms it.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Time.h"
#include "platform/mail/MailClient.h"
#include "projects/config/CZkBkConfig.h"
#include "shell/settings/CConfigPage.h"

class CZkBkConfig;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace shell {

// A project that asks for mail after its runs (on errors, warnings or completion): its name and
// its own address (empty: the account's admin address is the recipient).
struct MailingProject {
    std::string name;
    std::string address;
};

}  // namespace shell

class CNotityPropPage : public CConfigPage {
    Q_OBJECT
public:
    enum Control {
        kEMailAddr = 1392,
        kSmtpServer = 1393,
        kPort = 1394,
        kLogin = 1395,
        kPassword = 1396,
        kFromName = 1397,
        kAdminEMail = 1398,
        kSsl = 1399,
        kSendTest = 1137,
    };

    // `mailing`: the projects that ask for mail, weighed when the account changes.
    explicit CNotityPropPage(CZkBkConfig* config, std::vector<shell::MailingProject> mailing = {},
                             QWidget* parent = nullptr);
    ~CNotityPropPage() override;

    // Checks the controls (CheckTyped), then asks before an account that leaves projects of
    // `mailing` unable to send is taken; false when a value is refused or the person keeps the page.
    bool CheckValues() override;
    // Takes the controls into the copy; false, saying why, when a value is refused (CheckTyped).
    bool SaveSettings();
    bool OnOK() override { return SaveSettings(); }
    void OnSendTest();
    // The mail client's time-outs of the test mail.
    uint32_t m_connectTimeoutMs = 20000;
    uint32_t m_sendTimeoutMs = 60000;

signals:
    // The test mail's outcome was shown (tests wait for it).
    void TestMailDone(bool sent);

private:
    // False, saying why, when the port is not 1 to 65535, a text is not one line, an address is
    // not one address or a password typed holds a line break or another control character.
    bool CheckTyped();
    // The account as the controls hold it; the port checked by CheckTyped.
    CZkBkNotifyAccount TypedAccount(int port) const;
    // True when the typed account sends every mail of `mailing` the stored one sends, or the
    // person, told which it would not, takes it all the same.
    bool ConfirmMailStillSent();
    void ShowResult(bool sent, const QString& text);

    CZkBkConfig* m_config;
    // The account as the sheet opened with it: the test mail writes the typed one into the copy
    // early, so the question weighs the change against this one.
    CZkBkNotifyAccount m_openedAccount;
    std::vector<shell::MailingProject> m_mailing;
    std::atomic<bool> m_cancelTest{false};
    std::thread m_worker;
    bool m_passwordEdited = false;
    QLineEdit* m_server;
    QLineEdit* m_password;
    QLineEdit* m_port;
    QCheckBox* m_ssl;
    QLineEdit* m_login;
    QLineEdit* m_fromName;
    QLineEdit* m_address;
    QLineEdit* m_admin;
    QPushButton* m_sendTest;
};

namespace shell {

// The port typed, as a number from 1 to 65535; nothing for anything else.
std::optional<int> ParseSmtpPort(const std::string& text);
// The test mail's subject and body lines for a time.
std::string TestMailSubject(const platform::Time& now);
// What keeps the test mail from being sent at all (no server, no sender, no recipient), in the
// program's words; empty when it can be tried.
std::string TestMailRefusal(const CZkBkNotifyAccount& account);
// Sends the test mail through the account; throws platform::ECSmtp.
void SendTestMail(const CZkBkNotifyAccount& account, const platform::Time& now, uint32_t connectTimeoutMs,
                  uint32_t sendTimeoutMs, const std::atomic<bool>* cancelled = nullptr);

}  // namespace shell
