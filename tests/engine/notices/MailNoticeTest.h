#pragma once
// The fixture of the e-mail notice's tests: a run's outcome and context, the [Notify] account, the
// mail sender's lock and the log lines the delivery writes; StartServer starts a real SMTP server
// on 127.0.0.1 (Python) and points the account at it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ScrambleKey.h"
#include "engine/notices/MailNotice.h"
#include "platform/core/Sync.h"
#include "projects/config/CZkBkConfig.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TempDir.h"

namespace testsupport {

using LogLine = std::pair<int, std::string>;

class MailNoticeTest : public ::testing::Test {
protected:
    MailNoticeTest() : m_locale("LC_ALL", "C") {
        m_context.now = platform::Time::FromLocal(2026, 12, 8, 10, 15, 0);
        m_context.computerName = "ws-01";
        m_outcome.projectName = "Fotos";
        m_outcome.errorCount = 0;
        m_outcome.warningCount = 1;
        ScrambleKey::SetCurrent({ScrambleKey::DefaultTable().begin(), ScrambleKey::DefaultTable().end()});
    }
    ~MailNoticeTest() override { ScrambleKey::SetCurrent({}); }

    // Starts the server and points the account at it.
    SmtpTestServer& StartServer(SmtpTestServer::Options options = {}) {
        m_server = std::make_unique<SmtpTestServer>(std::move(options), m_dir.Path());
        std::string error;
        if (!m_server->Start(&error))
            ADD_FAILURE() << error;
        m_account.sSmtpServer = "127.0.0.1";
        m_account.iSmtpPort = m_server->Port();
        m_account.sFromName = "Copias Corvane";
        m_account.sEMailAddr = "copias@corvane.test";
        m_account.sAdminEMail = "admin@corvane.test";
        return *m_server;
    }

    // A server that takes the login through STARTTLS alone (PLAIN), with a certificate made for
    // 127.0.0.1 in the test's folder.
    SmtpTestServer::Options StartTlsOptions(const std::string& login, const std::string& password) {
        SmtpTestServer::Options options;
        options.login = login;
        options.password = password;
        options.mechanisms = "PLAIN";
        options.tls = SmtpTestServer::Tls::StartTls;
        options.certFile = m_dir / "server.pem";
        options.keyFile = m_dir / "server.key";
        std::string error;
        EXPECT_TRUE(MakeSelfSignedCertificate(options.certFile, options.keyFile, "IP:127.0.0.1", &error)) << error;
        return options;
    }

    engine::MailNoticeDelivery Delivery() {
        engine::MailNoticeDelivery delivery;
        delivery.log = [this](int level, const std::string& text) { m_log.emplace_back(level, text); };
        delivery.lockSender = [this](uint32_t timeoutMs) {
            m_lockWaits.push_back(timeoutMs);
            return m_sender.Lock(timeoutMs) == platform::WaitResult::Signalled;
        };
        delivery.unlockSender = [this] { m_sender.Unlock(); };
        delivery.connectTimeoutMs = 20000;
        delivery.sendTimeoutMs = 60000;
        return delivery;
    }

    bool SenderIsFree() {
        if (m_sender.Lock(0) != platform::WaitResult::Signalled)
            return false;
        m_sender.Unlock();
        return true;
    }

    engine::MailNotice Notice() { return *engine::BuildMailNotice(m_outcome, {false, true, false}, m_context); }

    testsupport::EnvGuard m_locale;
    testsupport::TempDir m_dir;
    engine::NoticeContext m_context;
    engine::RunOutcome m_outcome;
    CZkBkNotifyAccount m_account;
    std::unique_ptr<SmtpTestServer> m_server;
    platform::Mutex m_sender;
    std::vector<LogLine> m_log;
    std::vector<uint32_t> m_lockWaits;
};

}  // namespace testsupport
