#pragma once
// A real SMTP server on 127.0.0.1 for one test (tests/support/smtp_test_server.py on Debian's
// aiosmtpd), and the messages it received. Link qb_testsupport_smtp.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One message as the server received it; headers and body as a mail reader decodes them.
struct ReceivedMail {
    std::string mailFrom;
    std::vector<std::string> rcptTos;
    std::string authMechanism;  // empty when the client did not log in
    bool tls = false;           // the message travelled encrypted
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string raw;

    // The first header of that name (any case); empty when there is none.
    std::string Header(const std::string& name) const;
    int HeaderCount(const std::string& name) const;
};

class SmtpTestServer {
public:
    enum class Tls { None, StartTls, Implicit };
    struct Options {
        Tls tls = Tls::None;
        std::string certFile, keyFile;  // for StartTls and Implicit
        std::string login, password;    // AUTH required when login is set
        std::string mechanisms = "LOGIN,PLAIN,CRAM-MD5";  // offered when login is set
        bool silent = false;  // takes connections and never answers
    };

    // The server keeps its received messages in `folder`.
    SmtpTestServer(Options options, std::string folder);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    // Starts the server and waits (bounded) until it listens. False with the reason otherwise.
    bool Start(std::string* error);
    int Port() const { return m_port; }
    // Every message received so far, oldest first.
    std::vector<ReceivedMail> Messages() const;

private:
    struct Process;
    Options m_options;
    std::string m_folder;
    std::unique_ptr<Process> m_process;
    int m_port = 0;
};

// Writes a self-signed certificate and its key (PEM) with openssl for the given subject
// alternative names ("IP:127.0.0.1,DNS:localhost"). False with openssl's output otherwise.
bool MakeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile, const std::string& altNames,
                               std::string* error);

}  // namespace testsupport
