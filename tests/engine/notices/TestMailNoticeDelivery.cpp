// The e-mail notice delivered through the [Notify] account to a real SMTP server on 127.0.0.1
// under the mail sender's lock, with the run's log lines.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/ProgramTextTable.h"
#include "common/ScrambleKey.h"
#include "engine/notices/MailNotice.h"
#include "platform/core/Sync.h"
#include "projects/config/CZkBkConfig.h"
#include "tests/engine/notices/MailNoticeTest.h"
#include "tests/support/EnglishWords.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TempDir.h"

using engine::MailNotice;
using engine::NoticeContext;
using engine::RunOutcome;
using testsupport::LogLine;
using testsupport::MailNoticeTest;
using testsupport::SmtpTestServer;

namespace {

TEST_F(MailNoticeTest, SentNoticeArrivesAsTheAccountAndTemplateSay) {
    // A login is sent only through TLS.
    const SmtpTestServer::Options options = StartTlsOptions("backup", "clave ñ");
    ASSERT_FALSE(HasFailure());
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

TEST_F(MailNoticeTest, BusySenderEndsTheWaitWithAnErrorAndNoMail) {
    StartServer();
    ASSERT_EQ(m_sender.Lock(0), platform::WaitResult::Signalled);  // another run's mail
    engine::MailNoticeDelivery delivery = Delivery();
    delivery.senderWaitMs = 50;
    EXPECT_FALSE(engine::SendMailNotice(Notice(), m_account, delivery));
    m_sender.Unlock();

    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[0], LogLine(0, "Recurso Crítico   - Smtp - Try to lock "));
    EXPECT_EQ(m_log[1], LogLine(3, engine::MailFailureLine(
                                       "el envío de correo siguió ocupado con el correo de otra copia durante 0 segundos")));
    EXPECT_EQ(testsupport::EnglishWordsIn(m_log[1].second), std::set<std::string>{}) << m_log[1].second;
    EXPECT_TRUE(m_server->Messages().empty());
}

// A notice the server refuses, or that finds no server, is logged as one error line in Spanish
// from end to end: the reason in the program's words, the server's status without its English.
TEST_F(MailNoticeTest, AFailedNoticesLogLineIsSpanishWhole) {
    const SmtpTestServer::Options tls = StartTlsOptions("backup", "right");
    ASSERT_FALSE(HasFailure());
    SmtpTestServer::Options plain = tls;
    plain.tls = SmtpTestServer::Tls::None;
    const std::string refused = "No se pudo enviar la notificación por correo electrónico: el servidor de correo 127.0.0.1:";
    const struct {
        const char* name;
        std::optional<SmtpTestServer::Options> server;  // none: nothing listens
        const char* password;
        std::string reason;  // after the server's port
    } cases[] = {
        {"WrongPassword", tls, "wrong", " rechazó el usuario \"backup\" (respuesta del servidor: 535 5.7.8)"},
        {"NoStartTls", plain, "right",
         " no ofrece STARTTLS: el usuario \"backup\" nunca se envía sin cifrar, y el correo no se envía"},
        {"NothingListens", std::nullopt, "right", ": el otro equipo rechazó la conexión"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        if (c.server) {
            StartServer(*c.server);
        } else {
            m_server.reset();
            m_account.iSmtpPort = 1;  // privileged, and nothing of ours listens there
        }
        m_account.sSmtpCAFile = tls.certFile;
        m_account.sSmtpLogin = "backup";
        m_account.sSmtpPwd.SetPassword(c.password);
        EXPECT_FALSE(engine::SendMailNotice(Notice(), m_account, Delivery()));
        ASSERT_EQ(m_log.size(), 4u);
        const std::string expected = c.server ? refused + std::to_string(m_account.iSmtpPort) + c.reason
                                              : "No se pudo enviar la notificación por correo electrónico: no se puede "
                                                "conectar con el servidor de correo 127.0.0.1:1" + c.reason;
        EXPECT_EQ(m_log[3], LogLine(3, expected));
        EXPECT_EQ(testsupport::EnglishWordsIn(m_log[3].second), std::set<std::string>{}) << m_log[3].second;
    }
}

// The project's own notice address gets the mail too, besides the administrator's; an address that
// is the administrator's (in any case) gets it once, and either alone is enough.
TEST_F(MailNoticeTest, TheProjectsAddressGetsTheNoticeBesideTheAdministrators) {
    StartServer();
    const struct {
        const char* name;
        const char* admin;
        const char* project;
        std::vector<std::string> recipients;
    } cases[] = {
        {"Both", "admin@corvane.test", "ana@corvane.test", {"admin@corvane.test", "ana@corvane.test"}},
        {"NoProjectAddress", "admin@corvane.test", "", {"admin@corvane.test"}},
        {"TheSameAddress", "admin@corvane.test", "Admin@Corvane.test", {"admin@corvane.test"}},
        {"NoAdministrator", "", "ana@corvane.test", {"ana@corvane.test"}},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_account.sAdminEMail = c.admin;
        MailNotice notice = Notice();
        notice.projectAddress = c.project;
        EXPECT_TRUE(engine::SendMailNotice(notice, m_account, Delivery()));
        const auto mails = m_server->Messages();
        ASSERT_EQ(mails.size(), ++sent);
        EXPECT_EQ(mails.back().rcptTos, c.recipients);
    }
    // Neither: the mail fails saying there is no recipient, as it did without a project address.
    m_account.sAdminEMail.clear();
    EXPECT_FALSE(engine::SendMailNotice(Notice(), m_account, Delivery()));
    EXPECT_EQ(m_server->Messages().size(), sent);
}

}  // namespace
