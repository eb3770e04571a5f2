// The e-mail notice: its lines, and a delivery that fails, with the run's log lines. Deliveries to
// a real SMTP server: TestMailNoticeDelivery.cpp.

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
#include "tests/engine/notices/MailNoticeTest.h"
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

TEST_F(MailNoticeTest, BodyLinesComeFromTheTemplateWithMarksRemovedAndTheWorstMessageWhole) {
    // The fixture leaves errorCount at 0, so "Estado: No completada" below comes from this
    // negative result and not from the error count.
    m_outcome.runResult = -4;
    // Longer than the 80 characters at which the window notice breaks a message; in the mail it
    // has to stay on one line.
    m_outcome.worstMessage = std::string(100, 'x');
    const auto notice = engine::BuildMailNotice(m_outcome, {false, true, false}, m_context);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->subject, "QuentoBackup: copia de seguridad del proyecto Fotos finalizada");
    // Stops the test here if there are no lines, since back() on an empty vector is undefined.
    ASSERT_FALSE(notice->bodyLines.empty());
    // The C locale writes the month first, so 8 December 2026 at 10:15 reads 12/08/26 10:15.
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

    // The fixture's errorCount is 0, so a request for errors alone yields no notice, even with
    // runResult at -4.
    EXPECT_FALSE(engine::BuildMailNotice(m_outcome, {true, false, false}, m_context));  // no errors
}

TEST_F(MailNoticeTest, FailedSendIsLoggedAsAnErrorWithTheReasonAndTheSenderIsReleased) {
    struct Case {
        const char* name;
        int port;
        const char* reason;
    };
    // 65561 is 65536 + 25: cut to 16 bits it would become port 25, so the reason must show the
    // whole number.
    const Case cases[] = {
        {"nothing listening", 1, "no se puede conectar con el servidor de correo 127.0.0.1:1"},
        {"port beyond 16 bits", 65561, "el puerto 65561 del servidor de correo no está entre 1 y 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log gathers lines across cases, and the checks below use fixed positions.
        m_log.clear();
        m_account.sSmtpServer = "127.0.0.1";
        m_account.sEMailAddr = "copias@corvane.test";
        m_account.sAdminEMail = "admin@corvane.test";
        m_account.iSmtpPort = c.port;
        EXPECT_FALSE(engine::SendMailNotice(Notice(), m_account, Delivery()));
        // Two lines for taking the lock, one for its release, then the error; a shorter log would
        // make the indexing below invalid.
        ASSERT_EQ(m_log.size(), 4u);
        // The release is logged before the error, so the lock is not held while the failure is
        // reported.
        EXPECT_EQ(m_log[2], LogLine(0, "Critical resource - Smtp - Release"));
        EXPECT_EQ(m_log[3].first, 3);
        const std::string prefix = common::GetProgramText(engine::kTextMailFailed).substr(0, 20);
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(m_log[3].second.rfind(prefix, 0), 0u) << m_log[3].second;
        EXPECT_NE(m_log[3].second.find(c.reason), std::string::npos) << m_log[3].second;
        EXPECT_TRUE(SenderIsFree());
    }
}

}  // namespace
