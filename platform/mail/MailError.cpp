/*
 * Turns a failure reason and its facts into a finished exception at construction: an English
 * sentence for what() and a coarser code for the caller's handling. The constructor calls
 * EnglishText, which takes the words from EnglishWords and appends the server's reply if there is
 * one, while CodeOf maps the reason to its code. A new reason needs a case in both switches;
 * without one it ends up with transferFailed and the generic words.
 */
#include "platform/mail/MailError.h"

#include <utility>

namespace platform {

namespace {

// Several reasons share one code: badPort and noSender both give badSettings, so a caller can
// handle them alike while GetReason still tells them apart.
ECSmtp::Code CodeOf(ECSmtp::Reason reason) {
    switch (reason) {
    case ECSmtp::noServer:
    case ECSmtp::badServerName:
    case ECSmtp::badPort:
    case ECSmtp::noSender:
    case ECSmtp::badSender:
    case ECSmtp::badReplyTo:
    case ECSmtp::noRecipient:
    case ECSmtp::noRecipientAddress:
    case ECSmtp::badRecipient:
    case ECSmtp::unreadableCaFile: return ECSmtp::badSettings;
    case ECSmtp::unknownServer:
    case ECSmtp::cannotConnect: return ECSmtp::connectFailed;
    case ECSmtp::noAnswerInTime: return ECSmtp::timedOut;
    case ECSmtp::noSecureConnection:
    case ECSmtp::noStartTls: return ECSmtp::tlsFailed;
    case ECSmtp::badCertificate: return ECSmtp::certificateRefused;
    case ECSmtp::loginRefused: return ECSmtp::loginDenied;
    case ECSmtp::messageNotTaken: return ECSmtp::messageRefused;
    // Listed although they share the fallback: with no default label, a compiler that checks enum
    // switches can point out a forgotten enumerator.
    case ECSmtp::clientNotSetUp:
    case ECSmtp::cancelled:
    case ECSmtp::sendFailed: break;
    }
    return ECSmtp::transferFailed;
}

// The words before the facts that follow every reason alike (the server's reply).
std::string EnglishWords(ECSmtp::Reason reason, const MailFailureFacts& f) {
    const std::string& server = f.endpoint;
    switch (reason) {
    case ECSmtp::noServer: return "No mail server is set";
    case ECSmtp::badServerName: return "The mail server name \"" + f.value + "\" is not valid";
    case ECSmtp::badPort: return "The mail server port " + f.value + " is outside 1 to 65535";
    case ECSmtp::noSender: return "No sender address is set";
    case ECSmtp::badSender: return "The sender address \"" + f.value + "\" is not valid";
    case ECSmtp::badReplyTo: return "The reply-to address \"" + f.value + "\" is not valid";
    case ECSmtp::noRecipient: return "No recipient is set";
    case ECSmtp::noRecipientAddress: return "No recipient address is set";
    case ECSmtp::badRecipient: return "The recipient address \"" + f.value + "\" is not valid";
    case ECSmtp::unreadableCaFile: return f.failure.Text();
    case ECSmtp::unknownServer:
    case ECSmtp::cannotConnect: return "Cannot connect to the mail server " + server + ": " + f.libraryText;
    case ECSmtp::noAnswerInTime: return "The mail server " + server + " did not answer in time: " + f.libraryText;
    case ECSmtp::noSecureConnection: return "No secure connection to the mail server " + server + ": " + f.libraryText;
    case ECSmtp::noStartTls:
        return "The mail server " + server + " offers no STARTTLS: the login \"" + f.value +
               "\" is not sent in clear, and the mail is not sent";
    case ECSmtp::badCertificate: return "The certificate of the mail server " + server + " was not accepted: " + f.libraryText;
    case ECSmtp::loginRefused: return "The mail server " + server + " refused the login \"" + f.value + "\"";
    case ECSmtp::messageNotTaken: return "The mail server " + server + " refused the message: " + f.libraryText;
    case ECSmtp::clientNotSetUp:
        // Without a known failure the sentence ends at "set up", with no dangling colon.
        return "The mail client could not be set up" + (f.failure.IsSet() ? ": " + f.failure.Text() : std::string());
    case ECSmtp::cancelled: return "The mail was cancelled";
    case ECSmtp::sendFailed: return "Sending mail through " + server + " failed: " + f.libraryText;
    }
    return "Unknown mail failure";
}

std::string EnglishText(ECSmtp::Reason reason, const MailFailureFacts& facts) {
    std::string text = EnglishWords(reason, facts);
    // With the reply "535 5.7.8 Denied", a loginRefused text ends in: refused the login "bob"
    // (server reply: 535 5.7.8 Denied).
    if (!facts.serverReply.empty())
        text += " (server reply: " + facts.serverReply + ")";
    return text;
}

}  // namespace

// The base class is initialised first and m_facts last, so the text is built from the facts before
// they are moved away. Moving them any earlier would leave the sentence without its values.
ECSmtp::ECSmtp(Reason reason, MailFailureFacts facts)
    : std::runtime_error(EnglishText(reason, facts)), m_code(CodeOf(reason)), m_reason(reason), m_facts(std::move(facts)) {}

std::string MailErrorText(const ECSmtp& error) { return error.what(); }

}  // namespace platform
