// The mail client against a real SMTP server on 127.0.0.1: plain and STARTTLS with certificates
// made here, the login mechanisms, refusals and time-outs, and the message as a mail reader sees
// it. Implicit TLS: TestMailClientImplicitTls.cpp.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ErrorReasons.h"
#include "platform/core/UniqueFd.h"
#include "platform/mail/MailClient.h"
#include "tests/platform/mail/MailClientTest.h"
#include "tests/support/MappedLibraries.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TempDir.h"

using platform::ECSmtp;
using platform::MailClient;
using platform::MailSecurity;
using testsupport::Certs;
using testsupport::MailClientTest;
using testsupport::ReceivedMail;
using testsupport::SmtpTestServer;
using testsupport::TempDir;

namespace {

TEST_F(MailClientTest, PlainSendDeliversHeadersAndBodyAsAReaderSeesThem) {
    StartServer({});
    MailClient mail;
    Prepare(mail, m_server->Port());
    mail.MailSend();

    const std::vector<ReceivedMail> mails = m_server->Messages();
    ASSERT_EQ(mails.size(), 1u);
    const ReceivedMail& m = mails[0];
    EXPECT_FALSE(m.tls);
    EXPECT_EQ(m.authMechanism, "");
    EXPECT_EQ(m.mailFrom, "copias@corvane.test");
    EXPECT_EQ(m.rcptTos, std::vector<std::string>{"admin@corvane.test"});
    EXPECT_EQ(m.Header("Subject"), "Copia del proyecto Año");
    EXPECT_EQ(m.Header("From"), "Copias Ñandú <copias@corvane.test>");
    EXPECT_EQ(m.Header("Reply-To"), "copias@corvane.test");
    EXPECT_EQ(m.Header("To"), "admin@corvane.test");
    EXPECT_EQ(m.Header("X-Priority"), "3");
    EXPECT_EQ(m.Header("X-Mailer"), "Corvane QuentoBackup");
    EXPECT_FALSE(m.Header("Date").empty());
    EXPECT_FALSE(m.Header("Message-ID").empty());
    EXPECT_EQ(m.body, "Hola\n\nLínea con acentos: áéíóú ñ €\n");
    // Nothing but ASCII travels in the headers.
    for (unsigned char c : m.raw.substr(0, m.raw.find("\r\n\r\n")))
        EXPECT_LT(c, 0x80);
}

// 0 when the mail library was mapped only once a message went, with everything it made removed
// again; the process ends right after (a death test's child).
int SendTheFirstMessage() {
    if (testsupport::LibraryMapped("libcurl.so"))
        return 1;
    TempDir dir;
    SmtpTestServer server({}, dir.Path());
    std::string error;
    if (!server.Start(&error))
        return 2;
    MailClient mail;
    mail.MailSetServer("127.0.0.1", server.Port());
    mail.MailSetSenderAddress("copias@corvane.test");
    mail.MailAddRecipient("admin@corvane.test");
    mail.MailSetTimeouts(20000, 60000);
    try {
        mail.MailSend();
    } catch (const ECSmtp&) {
        return 3;
    }
    return server.Messages().size() == 1 && testsupport::LibraryMapped("libcurl.so") ? 0 : 4;
}

// The mail library and the thirty it brings with it are mapped once a message goes, not at start:
// every backup run that sends no mail would hold their pages. Run in a process of its own, which
// has sent nothing before.
TEST(MailLibrary, IsLoadedWhenTheFirstMessageIsSent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(SendTheFirstMessage()), ::testing::ExitedWithCode(0), "");
}

TEST_F(MailClientTest, LongTextsSurviveEncodingIntact) {
    StartServer({});
    MailClient mail;
    Prepare(mail, m_server->Port());
    // Characters of 1 to 4 bytes, so that encoded words and soft line breaks fall inside characters
    // unless they are placed with care; blanks at the end, a lone dot and "=" must come through too.
    std::string subject;
    std::string longLine;
    for (int i = 0; i < 12; ++i) {
        subject += "Año € 😀 x";
        longLine += "Ruta /home/año/€uro=😀/documento número ";
    }
    const std::vector<std::string> lines = {longLine, ".", "..", "dos blancos al final  ", "=3D literal", "\tTAB"};
    mail.MailSetSubject(subject);
    for (const std::string& line : lines)
        mail.MailAddBodyLine(line);
    mail.MailSend();

    const std::vector<ReceivedMail> mails = m_server->Messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].Header("Subject"), subject);
    std::string expected = "Hola\n\nLínea con acentos: áéíóú ñ €\n";
    for (const std::string& line : lines)
        expected += line + "\n";
    EXPECT_EQ(mails[0].body, expected);
    // Every line of the message fits the 78 characters that mail readers expect.
    const std::string& raw = mails[0].raw;
    for (size_t start = 0; start < raw.size();) {
        size_t end = raw.find("\r\n", start);
        if (end == std::string::npos)
            end = raw.size();
        EXPECT_LE(end - start, 78u) << raw.substr(start, end - start);
        start = end + 2;
    }
}

TEST_F(MailClientTest, LineBreaksInSettingsAddNoHeaderAndNoRecipient) {
    StartServer({});
    MailClient mail;
    Prepare(mail, m_server->Port());
    // A project name is part of the subject; names and the mailer come from settings.
    mail.MailSetSubject("Proyecto\r\nBcc: intruso@evil.test\r\n\r\ncuerpo falso");
    mail.MailSetSenderName("Copias\r\nBcc: intruso@evil.test");
    mail.MailSetMailer("Mailer\nX-Injected: 1");
    mail.MailSend();

    const std::vector<ReceivedMail> mails = m_server->Messages();
    ASSERT_EQ(mails.size(), 1u);
    const ReceivedMail& m = mails[0];
    EXPECT_EQ(m.HeaderCount("Bcc"), 0);
    EXPECT_EQ(m.HeaderCount("X-Injected"), 0);
    EXPECT_EQ(m.rcptTos, std::vector<std::string>{"admin@corvane.test"});
    EXPECT_EQ(m.Header("Subject"), "ProyectoBcc: intruso@evil.testcuerpo falso");
    EXPECT_EQ(m.Header("X-Mailer"), "MailerX-Injected: 1");
    EXPECT_EQ(m.body, "Hola\n\nLínea con acentos: áéíóú ñ €\n");
}

TEST_F(MailClientTest, StartTlsIsUsedWhenOfferedAndItsCertificateIsVerified) {
    SmtpTestServer::Options options;
    options.tls = SmtpTestServer::Tls::StartTls;
    options.certFile = Certs().cert;
    options.keyFile = Certs().key;
    StartServer(options);

    MailClient trusted;
    Prepare(trusted, m_server->Port());
    trusted.MailSetCaFile(Certs().cert);
    trusted.MailSend();
    ASSERT_EQ(m_server->Messages().size(), 1u);
    EXPECT_TRUE(m_server->Messages()[0].tls);

    // Offered but not trusted: the send stops rather than going on in plain text.
    MailClient untrusted;
    Prepare(untrusted, m_server->Port());
    EXPECT_EQ(SendExpectingFailure(untrusted).GetCode(), ECSmtp::certificateRefused);
    EXPECT_EQ(m_server->Messages().size(), 1u);
}

TEST_F(MailClientTest, LogsInWithTheMechanismTheServerOffers) {
    for (const char* mechanism : {"LOGIN", "PLAIN", "CRAM-MD5"}) {
        SCOPED_TRACE(mechanism);
        TempDir folder;
        SmtpTestServer::Options options;
        options.login = "backup";
        options.password = "s3cr3t ñ";
        options.mechanisms = mechanism;
        options.tls = SmtpTestServer::Tls::StartTls;
        options.certFile = Certs().cert;
        options.keyFile = Certs().key;
        SmtpTestServer server(options, folder.Path());
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;

        MailClient mail;
        Prepare(mail, server.Port());
        mail.MailSetCaFile(Certs().cert);
        mail.MailSetLogin("backup");
        mail.MailSetPassword("s3cr3t ñ");
        mail.MailSend();
        ASSERT_EQ(server.Messages().size(), 1u);
        EXPECT_EQ(server.Messages()[0].authMechanism, mechanism);
    }
}

TEST_F(MailClientTest, WrongPasswordIsRefusedWithTheServersReplyAndWithoutThePassword) {
    SmtpTestServer::Options options;
    options.login = "backup";
    options.password = "right";
    options.mechanisms = "PLAIN";
    options.tls = SmtpTestServer::Tls::StartTls;
    options.certFile = Certs().cert;
    options.keyFile = Certs().key;
    StartServer(options);

    MailClient mail;
    Prepare(mail, m_server->Port());
    mail.MailSetCaFile(Certs().cert);
    mail.MailSetLogin("backup");
    mail.MailSetPassword("wrong-password");
    const ECSmtp e = SendExpectingFailure(mail);
    EXPECT_EQ(e.GetCode(), ECSmtp::loginDenied);
    const std::string text = MailErrorText(e);
    EXPECT_NE(text.find("535 5.7.8 Authentication credentials invalid"), std::string::npos) << text;
    EXPECT_NE(text.find("\"backup\""), std::string::npos) << text;
    EXPECT_EQ(text.find("wrong-password"), std::string::npos) << text;
    EXPECT_TRUE(m_server->Messages().empty());
}

// A login travels only inside TLS: to a server that offers no STARTTLS neither the login nor the
// mail goes, and the reason says so.
TEST_F(MailClientTest, ALoginIsNeverSentInClear) {
    for (const char* mechanism : {"PLAIN", "LOGIN"}) {
        SCOPED_TRACE(mechanism);
        TempDir folder;
        SmtpTestServer::Options options;
        options.login = "backup";
        options.password = "s3cr3t";
        options.mechanisms = mechanism;
        SmtpTestServer server(options, folder.Path());
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;

        MailClient mail;
        Prepare(mail, server.Port());
        mail.MailSetLogin("backup");
        mail.MailSetPassword("s3cr3t");
        const ECSmtp e = SendExpectingFailure(mail);
        EXPECT_EQ(e.GetCode(), ECSmtp::tlsFailed);
        const std::string text = MailErrorText(e);
        EXPECT_NE(text.find("STARTTLS"), std::string::npos) << text;
        EXPECT_NE(text.find("not sent in clear"), std::string::npos) << text;
        EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
        EXPECT_TRUE(server.Messages().empty());
    }
}

TEST_F(MailClientTest, ServerThatNeverAnswersEndsInATimeOut) {
    SmtpTestServer::Options options;
    options.silent = true;
    StartServer(options);

    MailClient mail;
    Prepare(mail, m_server->Port());
    mail.MailSetTimeouts(1000, 2000);
    const auto start = std::chrono::steady_clock::now();
    const ECSmtp e = SendExpectingFailure(mail);
    EXPECT_EQ(e.GetCode(), ECSmtp::timedOut) << e.what();
    // Bounded by the send time-out, with a generous margin for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_F(MailClientTest, NothingListeningIsAConnectFailure) {
    MailClient mail;
    mail.MailSetServer("127.0.0.1", 1);
    mail.MailSetSenderAddress("copias@corvane.test");
    mail.MailAddRecipient("admin@corvane.test");
    const ECSmtp e = SendExpectingFailure(mail);
    EXPECT_EQ(e.GetCode(), ECSmtp::connectFailed) << e.what();
    EXPECT_NE(MailErrorText(e).find("127.0.0.1:1"), std::string::npos);
}

TEST_F(MailClientTest, BadSettingsAreRefusedBeforeAnyConnection) {
    struct Case {
        const char* name;
        std::string host;
        int port;
        std::string sender, recipient, caFile;
        const char* textPart;
    };
    const std::string missingCa = m_dir / "missing-ca.pem";
    const std::vector<Case> cases = {
        {"port 0", "127.0.0.1", 0, "a@b.test", "c@d.test", "", "port 0 is outside 1 to 65535"},
        {"port above 16 bits", "127.0.0.1", 65561, "a@b.test", "c@d.test", "", "port 65561 is outside"},
        {"negative port", "127.0.0.1", -25, "a@b.test", "c@d.test", "", "port -25 is outside"},
        {"no server", "", 25, "a@b.test", "c@d.test", "", "No mail server"},
        {"server name with a path", "mail.test/evil?x", 25, "a@b.test", "c@d.test", "", "is not valid"},
        {"server name with a user", "user@mail.test", 25, "a@b.test", "c@d.test", "", "is not valid"},
        {"no sender", "127.0.0.1", 25, "", "c@d.test", "", "No sender address"},
        {"no recipient", "127.0.0.1", 25, "a@b.test", "", "", "No recipient address"},
        {"recipient with a command", "127.0.0.1", 25, "a@b.test", "c@d.test>\r\nRCPT TO:<e@f.test", "",
         "is not valid"},
        {"unreadable CA file", "127.0.0.1", 25, "a@b.test", "c@d.test", missingCa, "No such file"},
        {"CA file a folder", "127.0.0.1", 25, "a@b.test", "c@d.test", m_dir.Path(), "not a regular file"},
        {"CA file a device", "127.0.0.1", 25, "a@b.test", "c@d.test", "/dev/null", "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MailClient mail;
        mail.MailSetServer(c.host, c.port);
        mail.MailSetSenderAddress(c.sender);
        mail.MailAddRecipient(c.recipient);
        mail.MailSetCaFile(c.caFile);
        const ECSmtp e = SendExpectingFailure(mail);
        EXPECT_EQ(e.GetCode(), ECSmtp::badSettings) << e.what();
        EXPECT_NE(MailErrorText(e).find(c.textPart), std::string::npos) << e.what();
    }
}

// A pipe at the CA file's name (a setting the user types): the send says the file cannot be read,
// naming it, and never waits for a writer that never comes; else the notice of a run's end, and
// the quit that waits for it, wait for ever.
TEST_F(MailClientTest, APipeAtTheCaFilesNameIsRefusedAtOnce) {
    const std::string pipe = m_dir / "ca.pem";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    MailClient mail;
    Prepare(mail, 25);
    mail.MailSetCaFile(pipe);
    std::future<ECSmtp> send = std::async(std::launch::async, [&] { return SendExpectingFailure(mail); });
    if (send.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Let the send go (a writer opens the pipe and leaves it at once), then fail.
        const platform::UniqueFd writer(::open(pipe.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
        ADD_FAILURE() << "the send waited at the pipe";
    }
    const ECSmtp e = send.get();
    EXPECT_NE(MailErrorText(e).find(pipe), std::string::npos) << e.what();
    EXPECT_EQ(e.GetCode(), ECSmtp::badSettings) << e.what();
    EXPECT_EQ(e.GetFacts().failure.ReasonCode(), platform::ErrorReason::NotRegularFile) << e.what();
}

}  // namespace
