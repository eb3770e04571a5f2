// The e-mail notice: its lines, and its delivery through the [Notify] account to a real SMTP
// server on 127.0.0.1 under the mail sender's lock, with the run's log lines.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ProgramTextTable.h"
#include "common/ScrambleKey.h"
#include "engine/notices/MailNotice.h"
#include "platform/core/Sync.h"
#include "projects/config/CZkBkConfig.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TempDir.h"

using engine::MailNotice;
using engine::NoticeContext;
using engine::RunOutcome;
using testsupport::SmtpTestServer;

namespace {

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

    MailNotice Notice() { return *engine::BuildMailNotice(m_outcome, {false, true, false}, m_context); }

    testsupport::EnvGuard m_locale;
    testsupport::TempDir m_dir;
    NoticeContext m_context;
    RunOutcome m_outcome;
    CZkBkNotifyAccount m_account;
    std::unique_ptr<SmtpTestServer> m_server;
    platform::Mutex m_sender;
    std::vector<LogLine> m_log;
    std::vector<uint32_t> m_lockWaits;
};

TEST_F(MailNoticeTest, BodyLinesComeFromTheTemplateWithMarksRemovedAndTheWorstMessageWhole) {
    m_outcome.runResult = -4;
    m_outcome.worstMessage = std::string(100, 'x');
    const auto notice = engine::BuildMailNotice(m_outcome, {false, true, false}, m_context);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->subject, "QuentoBackup: copia de seguridad del proyecto Fotos finalizada");
    ASSERT_FALSE(notice->bodyLines.empty());
    const std::vector<std::string> expected = {
        "Informe de copia de seguridad - equipo ws-01",
        "",
        "La copia de seguridad del proyecto Fotos ha finalizado.",
        "",
        "Fecha: 12/08/26 10:15",
        "Estado: No completada",
        std::string(100, 'x'),
        "Errores: 0",
        "Advertencias: 1",
        "",
        notice->bodyLines.back(),  // the version line, checked below
    };
    EXPECT_EQ(notice->bodyLines, expected);
    EXPECT_EQ(notice->bodyLines.back().rfind(common::GetProgramText(engine::kTextVersionLabel), 0), 0u);

    EXPECT_FALSE(engine::BuildMailNotice(m_outcome, {true, false, false}, m_context));  // no errors
}

TEST_F(MailNoticeTest, SentNoticeArrivesAsTheAccountAndTemplateSay) {
    SmtpTestServer::Options options;
    options.login = "backup";
    options.password = "clave ñ";
    options.mechanisms = "PLAIN";
    // A login is sent only through TLS.
    options.tls = SmtpTestServer::Tls::StartTls;
    options.certFile = m_dir / "server.pem";
    options.keyFile = m_dir / "server.key";
    std::string error;
    ASSERT_TRUE(testsupport::MakeSelfSignedCertificate(options.certFile, options.keyFile, "IP:127.0.0.1", &error)) << error;
    StartServer(options);
    m_account.sSmtpCAFile = options.certFile;
    m_account.sSmtpLogin = "backup";
    m_account.sSmtpPwd.SetPassword("clave ñ");
    const MailNotice notice = Notice();

    EXPECT_TRUE(engine::SendMailNotice(notice, m_account, Delivery()));

    const std::vector<LogLine> expectedLog = {
        {0, "Recurso Crítico   - Smtp - Try to lock "},
        {0, "Critical resource - Smtp - Success request"},
        {0, "Critical resource - Smtp - Release"},
        {0, common::GetProgramText(engine::kTextMailSent)},
    };
    EXPECT_EQ(m_log, expectedLog);
    EXPECT_EQ(m_lockWaits, std::vector<uint32_t>{engine::MailNoticeDelivery::kSenderWaitMs});
    EXPECT_TRUE(SenderIsFree());

    const auto mails = m_server->Messages();
    ASSERT_EQ(mails.size(), 1u);
    const testsupport::ReceivedMail& m = mails[0];
    EXPECT_EQ(m.authMechanism, "PLAIN");
    EXPECT_EQ(m.rcptTos, std::vector<std::string>{"admin@corvane.test"});
    EXPECT_EQ(m.Header("Subject"), notice.subject);
    EXPECT_EQ(m.Header("From"), "Copias Corvane <copias@corvane.test>");
    EXPECT_EQ(m.Header("Reply-To"), "copias@corvane.test");
    EXPECT_EQ(m.Header("X-Priority"), "3");
    EXPECT_EQ(m.Header("X-Mailer"), common::GetProgramText(engine::kTextMailer));
    std::string body;
    for (const std::string& line : notice.bodyLines)
        body += line + "\n";
    EXPECT_EQ(m.body, body);
}

TEST_F(MailNoticeTest, FailedSendIsLoggedAsAnErrorWithTheReasonAndTheSenderIsReleased) {
    struct Case {
        const char* name;
        int port;
        const char* reason;
    };
    const Case cases[] = {
        {"nothing listening", 1, "Cannot connect to the mail server 127.0.0.1:1"},
        {"port beyond 16 bits", 65561, "port 65561 is outside 1 to 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        m_account.sSmtpServer = "127.0.0.1";
        m_account.sEMailAddr = "copias@corvane.test";
        m_account.sAdminEMail = "admin@corvane.test";
        m_account.iSmtpPort = c.port;
        EXPECT_FALSE(engine::SendMailNotice(Notice(), m_account, Delivery()));
        ASSERT_EQ(m_log.size(), 4u);
        EXPECT_EQ(m_log[2], LogLine(0, "Critical resource - Smtp - Release"));
        EXPECT_EQ(m_log[3].first, 3);
        const std::string prefix = common::GetProgramText(engine::kTextMailFailed).substr(0, 20);
        EXPECT_EQ(m_log[3].second.rfind(prefix, 0), 0u) << m_log[3].second;
        EXPECT_NE(m_log[3].second.find(c.reason), std::string::npos) << m_log[3].second;
        EXPECT_TRUE(SenderIsFree());
    }
}

TEST_F(MailNoticeTest, BusySenderEndsTheWaitWithAnErrorAndNoMail) {
    StartServer();
    ASSERT_EQ(m_sender.Lock(0), platform::WaitResult::Signalled);  // another run's mail
    engine::MailNoticeDelivery delivery = Delivery();
    delivery.senderWaitMs = 50;
    EXPECT_FALSE(engine::SendMailNotice(Notice(), m_account, delivery));
    m_sender.Unlock();

    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[0], LogLine(0, "Recurso Crítico   - Smtp - Try to lock "));
    EXPECT_EQ(m_log[1].first, 3);
    EXPECT_NE(m_log[1].second.find("busy"), std::string::npos) << m_log[1].second;
    EXPECT_TRUE(m_server->Messages().empty());
}

}  // namespace
