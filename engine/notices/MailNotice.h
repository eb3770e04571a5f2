#pragma once
// The e-mail notice of a finished backup run: chosen and filled from the notification templates
// with the project's e-mail flags, and sent through the [Notify] account of the run's
// configuration while the run holds the mail sender (one run's mail at a time).
//
// Nothing here waits without limit: the wait for the mail sender and the send itself are bounded.
// A mail that cannot go out is logged as an error with the reason in Spanish; the run goes on
// either way.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/notices/NoticeTemplate.h"
#include "platform/mail/MailClient.h"

struct CZkBkNotifyAccount;

namespace engine {

struct MailNotice {
    std::string subject;
    std::vector<std::string> bodyLines;
    // The project's own notice address; it gets the mail besides the account's administrator
    // (once when the two are the same address). Empty: the administrator alone.
    std::string projectAddress;
};

// The e-mail, or nothing when the flags ask for none. The body's tokens become characters, every
// "<...>" mark is removed, and the body is cut into lines at its line breaks.
std::optional<MailNotice> BuildMailNotice(const RunOutcome& outcome, const NoticeFlags& flags,
                                          const NoticeContext& context);

// What the e-mail step needs of the run.
struct MailNoticeDelivery {
    // How long a run waits for another run's mail to go out: several sends' worth.
    static constexpr uint32_t kSenderWaitMs = 10 * 60 * 1000;

    // Writes one line to the run's log at a level (0 general, 3 error) and flushes it at once.
    std::function<void(int level, const std::string& text)> log;
    // Takes the mail sender for this run within the time given: true once it is ours.
    std::function<bool(uint32_t timeoutMs)> lockSender;
    std::function<void()> unlockSender;
    uint32_t senderWaitMs = kSenderWaitMs;
    uint32_t connectTimeoutMs = platform::MailClient::kDefaultConnectTimeoutMs;
    uint32_t sendTimeoutMs = platform::MailClient::kDefaultSendTimeoutMs;
};

// Sets on a mail what the account gives it: server and port, security, CA file, login, password,
// sender name and address (also as the reply-to address) and the one recipient.
void SetMailAccount(platform::MailClient& mail, const CZkBkNotifyAccount& account);

// Who a notice goes to: the administrator's address and the project's own, each once (addresses
// compared without regard to case), leaving out an empty one; the administrator's, empty as it
// is, when both are (the mail then fails saying so).
std::vector<std::string> NoticeRecipients(const std::string& adminAddress, const std::string& projectAddress);

// The log line of a notice e-mail that did not go out (text 105), with the reason in Spanish.
std::string MailFailureLine(const std::string& reason);

// Sends the e-mail through the account, logging the lock, the release and the outcome (a failure
// with its reason in Spanish). True when the server accepted it.
bool SendMailNotice(const MailNotice& notice, const CZkBkNotifyAccount& account, const MailNoticeDelivery& delivery);

}  // namespace engine
