#pragma once
// The fixture of the mail client's tests: a real SMTP server on 127.0.0.1 (Python) and
// certificates made once for the whole program.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/mail/MailClient.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// Certificates shared by every test: one for 127.0.0.1, one for another host name only.
struct Certificates {
    TempDir dir;
    std::string cert, key, otherCert, otherKey;
};

// Made once, and removed with their folder when the program ends.
inline Certificates& Certs() {
    static const std::unique_ptr<Certificates> certs = [] {
        auto c = std::make_unique<Certificates>();
        c->cert = c->dir / "server.pem";
        c->key = c->dir / "server.key";
        c->otherCert = c->dir / "other.pem";
        c->otherKey = c->dir / "other.key";
        std::string error;
        if (!testsupport::MakeSelfSignedCertificate(c->cert, c->key, "IP:127.0.0.1,DNS:localhost", &error) ||
            !testsupport::MakeSelfSignedCertificate(c->otherCert, c->otherKey, "DNS:mail.other.example", &error))
            ADD_FAILURE() << error;
        return c;
    }();
    return *certs;
}

class MailClientTest : public ::testing::Test {
protected:
    SmtpTestServer& StartServer(SmtpTestServer::Options options) {
        m_server = std::make_unique<SmtpTestServer>(std::move(options), m_dir.Path());
        std::string error;
        if (!m_server->Start(&error))
            ADD_FAILURE() << error;
        return *m_server;
    }

    // A complete message to the running server.
    static void Prepare(platform::MailClient& mail, int port,
                        platform::MailSecurity security = platform::MailSecurity::None) {
        mail.MailSetServer("127.0.0.1", port);
        mail.MailSetSecurity(security);
        mail.MailSetSenderName("Copias Ñandú");
        mail.MailSetSenderAddress("copias@corvane.test");
        mail.MailSetReplyTo("copias@corvane.test");
        mail.MailSetSubject("Copia del proyecto Año");
        mail.MailAddRecipient("admin@corvane.test");
        mail.MailSetPriority(3);
        mail.MailSetMailer("Corvane QuentoBackup");
        mail.MailAddBodyLine("Hola");
        mail.MailAddBodyLine("");
        mail.MailAddBodyLine("Línea con acentos: áéíóú ñ €");
        mail.MailSetTimeouts(20000, 60000);
    }

    // Sends and returns the failure; a send that succeeds fails the test.
    static platform::ECSmtp SendExpectingFailure(platform::MailClient& mail) {
        try {
            mail.MailSend();
        } catch (const platform::ECSmtp& e) {
            return e;
        }
        ADD_FAILURE() << "the send succeeded";
        return platform::ECSmtp(platform::ECSmtp::sendFailed);
    }

    TempDir m_dir;
    std::unique_ptr<SmtpTestServer> m_server;
};

}  // namespace testsupport
