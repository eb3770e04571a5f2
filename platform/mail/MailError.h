#pragma once
// How the mail client reports a failure: ECSmtp, thrown by value, with a code (what kind of failure,
// for the caller's handling), a reason (what failed, each with words of its own) and the facts the
// words name. MailErrorText gives the English description; the windows' language takes its words
// for the same reason and facts from common::SpanishMailErrorText.

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace platform {

// What the words of a mail failure name, each where its reason says (ECSmtp::Reason).
struct MailFailureFacts {
    std::string value{};        // the setting at fault, or the login
    std::string endpoint{};     // the server as "host:port"
    int libraryCode = 0;        // libcurl's result code
    std::string libraryText{};  // libcurl's words for it (English)
    int systemCode = 0;         // the system's reason behind libcurl's code (an errno value)
    std::string serverReply{};  // the server's last reply, one line, in the server's own words
    Error failure{};            // a failure of the client's own preparations
};

class ECSmtp : public std::runtime_error {
public:
    enum Code {
        badSettings = 1,     // no server, a port outside 1..65535, a malformed address, an unreadable CA file
        connectFailed,       // the server's name is unknown or nothing answers at its port
        timedOut,            // the server took longer than the time-out
        tlsFailed,           // the TLS handshake failed
        certificateRefused,  // the server's certificate or host name did not verify
        loginDenied,         // the server refused the login
        messageRefused,      // the server refused the sender, the recipient or the message
        transferFailed,      // the connection broke, or another failure
    };

    // What failed; the facts each names are given after it.
    enum Reason {
        noServer = 1,        // badSettings
        badServerName,       //   value: the name
        badPort,             //   value: the port
        noSender,
        badSender,           //   value: the address
        badReplyTo,          //   value: the address
        noRecipient,
        noRecipientAddress,
        badRecipient,        //   value: the address
        unreadableCaFile,    //   failure: the read of the file
        unknownServer,       // connectFailed: endpoint, library
        cannotConnect,       //   endpoint, library, systemCode where the system told why
        noAnswerInTime,      // timedOut: endpoint, library, reply
        noSecureConnection,  // tlsFailed: endpoint, library, reply
        noStartTls,          //   endpoint, value: the login
        badCertificate,      // certificateRefused: endpoint, library
        loginRefused,        // loginDenied: endpoint, value: the login, reply
        messageNotTaken,     // messageRefused: endpoint, library, reply
        clientNotSetUp,      // transferFailed: failure where one is known
        cancelled,
        sendFailed,          //   endpoint, library, reply
    };

    explicit ECSmtp(Reason reason, MailFailureFacts facts = {});
    Code GetCode() const { return m_code; }
    Reason GetReason() const { return m_reason; }
    const MailFailureFacts& GetFacts() const { return m_facts; }

private:
    Code m_code;
    Reason m_reason;
    MailFailureFacts m_facts;
};

// The English description of a mail failure (its what()).
std::string MailErrorText(const ECSmtp& error);

// The status of a reply of the server: its code and, where the server gave one, its enhanced code
// ("535 5.7.8"), without the server's words; empty when the reply begins with no code.
inline std::string MailReplyStatus(std::string_view reply) {
    const auto digits = [](std::string_view part, size_t most) {
        return !part.empty() && part.size() <= most && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(reply.substr(0, 3), 3) || reply.size() < 3 || (reply.size() > 3 && reply[3] != ' ' && reply[3] != '-'))
        return {};
    std::string status(reply.substr(0, 3));
    // RFC 3463: class.subject.detail, one digit, then one to three and one to three
    std::string_view enhanced = reply.substr(std::min<size_t>(4, reply.size()));
    enhanced = enhanced.substr(0, enhanced.find(' '));
    const size_t first = enhanced.find('.');
    const size_t second = first == std::string_view::npos ? first : enhanced.find('.', first + 1);
    if (second != std::string_view::npos && digits(enhanced.substr(0, first), 1) &&
        digits(enhanced.substr(first + 1, second - first - 1), 3) && digits(enhanced.substr(second + 1), 3))
        status += " " + std::string(enhanced);
    return status;
}

}  // namespace platform
