#pragma once
// The SMTP client that sends the program's mail: the notices of backup runs and the test mail of
// the notification settings. One object per message: set it up, then MailSend.
//
// Security: with MailSecurity::Ssl the connection is TLS from its first byte (SMTPS, usually port
// 465); with MailSecurity::None the client asks for STARTTLS when the server offers it and goes on
// in plain text otherwise, but only without a login: a login is never sent in clear, so a server
// that offers no STARTTLS gets no login and no mail (ECSmtp::tlsFailed, saying so). Whenever TLS is used, the server's certificate and host name are
// verified against the system's CA store and, for a private server, the CA file set with
// MailSetCaFile; a certificate that does not verify ends the send.
//
// Login: when a login is set the client authenticates with the best of LOGIN, PLAIN, CRAM-MD5 and
// DIGEST-MD5 that the server offers. The password is never logged nor put into an error text.
//
// Headers: CR and LF (and other control characters) are removed from every value that goes into a
// header or the SMTP envelope, so no value can add a header or a command. Non-ASCII subjects and
// sender names are sent as RFC 2047 encoded words; the body is UTF-8, quoted-printable, one line
// per MailAddBodyLine.
//
// Time: connecting and the whole send are bounded (MailSetTimeouts). MailSend returns only when
// the server accepted the message; every failure throws ECSmtp (MailError.h), which tells what
// failed and, where there was one, the server's reply.
//
// Any thread may use its own MailClient; one object is not shared between threads.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mail/MailError.h"

namespace platform {

// The stored security choice of a mail account.
enum class MailSecurity { None = 0, Ssl = 2 };

class MailClient {
public:
    static constexpr uint32_t kDefaultConnectTimeoutMs = 30000;
    static constexpr uint32_t kDefaultSendTimeoutMs = 120000;

    MailClient();
    ~MailClient();
    MailClient(const MailClient&) = delete;
    MailClient& operator=(const MailClient&) = delete;

    // The port is checked by MailSend (1 to 65535).
    void MailSetServer(const std::string& host, int port);
    void MailSetSecurity(MailSecurity security);
    // A PEM file of further certificate authorities (a private server's); empty: the system's only.
    // MailSend refuses at once anything but a regular file there (a pipe is never waited for).
    void MailSetCaFile(const std::string& path);
    // An empty login sends without authentication.
    void MailSetLogin(const std::string& login);
    void MailSetPassword(const std::string& password);
    void MailSetSenderName(const std::string& name);
    void MailSetSenderAddress(const std::string& address);
    void MailSetReplyTo(const std::string& address);
    void MailSetSubject(const std::string& subject);
    void MailAddRecipient(const std::string& address, const std::string& name = std::string());
    // X-Priority: 1 highest to 5 lowest; 3 normal.
    void MailSetPriority(int priority);
    void MailSetMailer(const std::string& mailer);
    void MailAddBodyLine(const std::string& line);
    void MailSetTimeouts(uint32_t connectMs, uint32_t sendMs);
    // A flag that another thread sets to end the send (a window that closes): MailSend then throws
    // ECSmtp::transferFailed within about a second, while it connects as while it sends. The flag
    // must outlive MailSend.
    void MailSetCancel(const std::atomic<bool>* cancelled);

    // Sends the message; returns once the server accepted it. Throws ECSmtp.
    void MailSend();

    // The message as MailSend hands it to the server (headers, blank line, encoded body), with
    // the given date header value. Throws ECSmtp for settings MailSend would refuse.
    std::string BuildMessage(const std::string& date) const;

private:
    struct Recipient {
        std::string address;
        std::string name;
    };

    void CheckSettings() const;

    std::string m_host;
    int m_port = 25;
    MailSecurity m_security = MailSecurity::None;
    std::string m_caFile;
    std::string m_login;
    std::string m_password;
    std::string m_senderName;
    std::string m_senderAddress;
    std::string m_replyTo;
    std::string m_subject;
    std::vector<Recipient> m_recipients;
    int m_priority = 3;
    std::string m_mailer;
    std::vector<std::string> m_bodyLines;
    uint32_t m_connectTimeoutMs = kDefaultConnectTimeoutMs;
    uint32_t m_sendTimeoutMs = kDefaultSendTimeoutMs;
    const std::atomic<bool>* m_cancelled = nullptr;
};

}  // namespace platform
