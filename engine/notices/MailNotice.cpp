/*
 * Builds the e-mail of a finished run from a template and sends it while holding the mail sender.
 * BuildMailNotice chooses and fills the template, then splits it into a subject and body lines.
 * SendMailNotice takes the sender, lets Send set up and send one mail, releases the sender and
 * logs the outcome. Mail errors travel as exceptions up to SendMailNotice, which turns them into a
 * log line and false.
 */
#include "engine/notices/MailNotice.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "common/ProgramTextTable.h"
#include "common/SizeDateText.h"
#include "common/SpanishErrors.h"
#include "projects/config/CZkBkConfig.h"

namespace engine {

namespace {

constexpr int kLogGeneral = 0;
constexpr int kLogError = 3;

// Everything of the account but the recipient.
void SetMailSender(platform::MailClient& mail, const CZkBkNotifyAccount& account) {
    mail.MailSetServer(account.sSmtpServer, account.iSmtpPort);
    // Only the value 1 turns SSL on; any other value sends without it.
    mail.MailSetSecurity(account.bSSL == 1 ? platform::MailSecurity::Ssl : platform::MailSecurity::None);
    mail.MailSetCaFile(account.sSmtpCAFile);
    mail.MailSetLogin(account.sSmtpLogin);
    mail.MailSetPassword(account.sSmtpPwd.GetPassword());
    mail.MailSetSenderName(account.sFromName);
    mail.MailSetSenderAddress(account.sEMailAddr);
    mail.MailSetReplyTo(account.sEMailAddr);
}

// Folds case byte by byte. The sizes are compared first because std::equal reads as many
// characters of `b` as `a` has.
bool SameAddress(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void Send(const MailNotice& notice, const CZkBkNotifyAccount& account, const MailNoticeDelivery& delivery) {
    platform::MailClient mail;
    SetMailSender(mail, account);
    for (const std::string& address : NoticeRecipients(account.sAdminEMail, notice.projectAddress))
        mail.MailAddRecipient(address);
    mail.MailSetSubject(notice.subject);
    mail.MailSetPriority(3);
    mail.MailSetMailer(common::GetProgramText(kTextMailer));
    for (const std::string& line : notice.bodyLines)
        mail.MailAddBodyLine(line);
    mail.MailSetTimeouts(delivery.connectTimeoutMs, delivery.sendTimeoutMs);
    // The outcome is not returned: a failure leaves as an exception, past the caller's remaining
    // steps.
    mail.MailSend();
}

}  // namespace

std::string MailFailureLine(const std::string& reason) {
    std::string line = common::GetProgramText(kTextMailFailed);
    const size_t pos = line.find("%s");
    // Replaced by hand rather than through printf, so a "%" in the reason does no harm. A text
    // without "%s" is logged as it stands, without the reason.
    if (pos != std::string::npos)
        line.replace(pos, 2, reason);
    return line;
}

// For a mail to the administrator alone. Send calls SetMailSender instead, since its recipients,
// the administrator included, come from NoticeRecipients.
void SetMailAccount(platform::MailClient& mail, const CZkBkNotifyAccount& account) {
    SetMailSender(mail, account);
    mail.MailAddRecipient(account.sAdminEMail);
}

std::vector<std::string> NoticeRecipients(const std::string& adminAddress, const std::string& projectAddress) {
    std::vector<std::string> recipients;
    if (!adminAddress.empty())
        recipients.push_back(adminAddress);
    // "Admin@x" and "admin@X" count as one address, so the administrator does not get the mail
    // twice.
    if (!projectAddress.empty() && !SameAddress(adminAddress, projectAddress))
        recipients.push_back(projectAddress);
    if (recipients.empty())
        recipients.push_back(adminAddress);
    return recipients;
}

std::optional<MailNotice> BuildMailNotice(const RunOutcome& outcome, const NoticeFlags& flags,
                                          const NoticeContext& context) {
    // With only onWarning set, 2 warnings and no errors choose text 102; with no warnings the
    // number is 0 and there is no mail.
    const int textNumber = ChooseNoticeTemplate(flags, outcome.errorCount, outcome.warningCount);
    if (textNumber == 0)
        return std::nullopt;
    std::string text = common::GetProgramText(textNumber);
    FillMailTemplate(text, -1, outcome, context);
    // projectAddress stays empty here; unless the caller fills it in, the mail goes to the
    // administrator alone.
    MailNotice notice;
    notice.subject = TemplatePart(text, "<SUBJECT>", "</SUBJECT>");
    // Tokens such as <\r> look like marks themselves, so they must become characters before
    // RemoveBetween drops every "<...>". In the other order the line breaks of the status text
    // would be lost.
    std::string body = common::UnescapeControlChars(TemplatePart(text, "<BODY>", "</BODY>"));
    common::RemoveBetween(body, "<", ">");
    // CR alone separates the lines from here on: "a\r\nb" becomes "a\rb" and gives two lines.
    std::erase(body, '\n');
    const int count = common::GetTokenCount(body, "\r");
    for (int i = 0; i < count; ++i) {
        // A body that starts with a line break keeps it in its first field: that line is empty.
        std::string line = common::GetToken(body, i, "\r");
        std::erase(line, '\r');
        notice.bodyLines.push_back(std::move(line));
    }
    return notice;
}

bool SendMailNotice(const MailNotice& notice, const CZkBkNotifyAccount& account, const MailNoticeDelivery& delivery) {
    delivery.log(kLogGeneral, "Recurso Crítico   - Smtp - Try to lock ");
    // On a timeout the sender is not ours, so this path returns without unlocking. The default
    // wait of 600000 ms is logged as 600 seconds.
    if (!delivery.lockSender(delivery.senderWaitMs)) {
        delivery.log(kLogError, MailFailureLine("el envío de correo siguió ocupado con el correo de otra copia durante " +
                                                std::to_string(delivery.senderWaitMs / 1000) + " segundos"));
        return false;
    }
    delivery.log(kLogGeneral, "Critical resource - Smtp - Success request");
    // Stays empty when Send returns normally. The handlers only store the text, so that control
    // still reaches unlockSender after a failed send.
    std::string error;
    try {
        Send(notice, account, delivery);
    } catch (const platform::ECSmtp& e) {
        error = MailFailureLine(common::SpanishMailErrorText(e));
    } catch (const std::exception&) {
        error = MailFailureLine("Unknown: " + common::UnexpectedEndReason(std::current_exception()));
    }
    delivery.unlockSender();
    delivery.log(kLogGeneral, "Critical resource - Smtp - Release");
    // Logged after the release, so the next run does not wait for it.
    if (!error.empty()) {
        delivery.log(kLogError, error);
        return false;
    }
    delivery.log(kLogGeneral, common::GetProgramText(kTextMailSent));
    return true;
}

}  // namespace engine
