// The mail client over implicit TLS against a real SMTP server on 127.0.0.1: the certificate and
// the host name are verified (each refusal waits for its handshake: slow).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mail/MailClient.h"
#include "tests/platform/mail/MailClientTest.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TempDir.h"

using platform::ECSmtp;
using platform::MailClient;
using platform::MailSecurity;
using testsupport::Certs;
using testsupport::MailClientTest;
using testsupport::SmtpTestServer;
using testsupport::TempDir;

namespace {

TEST_F(MailClientTest, ImplicitTlsVerifiesCertificateAndHostName) {
    struct Case {
        const char* name;
        // The server presents serverCert with serverKey, while caFile goes to the client as what
        // it may trust.
        std::string serverCert, serverKey, caFile;
        bool delivered;
    };
    const std::vector<Case> cases = {
        {"trusted through the CA file", Certs().cert, Certs().key, Certs().cert, true},
        {"self-signed and not trusted", Certs().cert, Certs().key, "", false},
        {"trusted but for another host", Certs().otherCert, Certs().otherKey, Certs().otherCert, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and server for each case, so that Messages() holds this case's mail alone.
        TempDir folder;
        SmtpTestServer::Options options;
        options.tls = SmtpTestServer::Tls::Implicit;
        options.certFile = c.serverCert;
        options.keyFile = c.serverKey;
        SmtpTestServer server(options, folder.Path());
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;

        MailClient mail;
        Prepare(mail, server.Port(), MailSecurity::Ssl);
        // The CA file has to be set before sending, since the handshake takes place during the
        // send.
        mail.MailSetCaFile(c.caFile);
        if (c.delivered) {
            mail.MailSend();
            // Stops the test on a wrong count, as the next line reads element 0.
            ASSERT_EQ(server.Messages().size(), 1u);
            EXPECT_TRUE(server.Messages()[0].tls);
        } else {
            const ECSmtp e = SendExpectingFailure(mail);
            EXPECT_EQ(e.GetCode(), ECSmtp::certificateRefused) << e.what();
            // The refusal must name the host and port that were tried, beyond carrying the right
            // code.
            EXPECT_NE(MailErrorText(e).find("127.0.0.1:" + std::to_string(server.Port())), std::string::npos);
            EXPECT_TRUE(server.Messages().empty());
        }
    }
}

}  // namespace
