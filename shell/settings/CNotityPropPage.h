#pragma once
// "Notificar": the mail account that backup runs send their results through, on the sheet's copy,
// and "Enviar Test", which sends a test mail with the values on the page from a worker thread
// while the sheet stays usable; closing the sheet cancels a test mail still on its way. The stored password is
// never shown: the edit tells that one is set, and leaving it untouched keeps it. The port must be
// 1 to 65535.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/Time.h"
#include "platform/mail/MailClient.h"
#include "shell/settings/CConfigPage.h"

class CZkBkConfig;
struct CZkBkNotifyAccount;
class QCheckBox;
class QLineEdit;
class QPushButton;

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

    explicit CNotityPropPage(CZkBkConfig* config, QWidget* parent = nullptr);
    ~CNotityPropPage() override;

    // Takes the controls into the copy; false, saying why, when the port is not 1 to 65535.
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
    void ShowResult(bool sent, const QString& text);

    CZkBkConfig* m_config;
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
// Sends the test mail through the account; throws platform::ECSmtp.
void SendTestMail(const CZkBkNotifyAccount& account, const platform::Time& now, uint32_t connectTimeoutMs,
                  uint32_t sendTimeoutMs, const std::atomic<bool>* cancelled = nullptr);

}  // namespace shell
