/*
 * Sends one mail over SMTP through a libcurl that is loaded at the first send. The setters only
 * store values; MailSend has BuildMessage check and format them, opens the CA file, sets up a curl
 * handle and runs the transfer in the calling thread. During the transfer libcurl calls back into
 * the functions here, which share one Transfer: the message goes out of it and the server's
 * replies come into it. Whatever fails is thrown as an ECSmtp, with a reason worked out from
 * libcurl's code and the last reply.
 */
#include "platform/mail/MailClient.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <utility>

#include "platform/core/FileReader.h"
#include "platform/mail/CurlLibrary.h"
#include "platform/mail/MailMessage.h"

namespace platform {

namespace {

// A host name, an IPv4 address or an IPv6 address (bare or in brackets): nothing that could
// change what the URL built from it names.
bool IsPlainHost(const std::string& host, bool* ipv6) {
    *ipv6 = false;
    if (host.empty())
        return false;
    std::string_view text = host;
    // "[::1]" is checked as "::1". The size test keeps "[]" from becoming an empty text that would
    // pass the loop; its brackets are then refused as host characters.
    if (text.front() == '[' && text.back() == ']' && text.size() > 2) {
        text = text.substr(1, text.size() - 2);
        *ipv6 = true;
    } else if (text.find(':') != std::string_view::npos) {
        *ipv6 = true;
    }
    // A colon anywhere selects the IPv6 set, so "mail.example.org:25" is refused at its 'm': the
    // port cannot be slipped in with the host. '/', '@', '?' and '%' are in neither set. Bytes
    // from 0x80 up let UTF-8 host names through.
    for (unsigned char c : text) {
        const bool hostChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '-' || c == '.' || c == '_' || c >= 0x80;
        const bool ipv6Char = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                              c == ':' || c == '.';
        if (*ipv6 ? !ipv6Char : !hostChar)
            return false;
    }
    return true;
}

// An IPv6 host must come here in brackets already, or the port would read as one more group of the
// address.
std::string Endpoint(const std::string& host, int port) { return host + ":" + std::to_string(port); }

// What one transfer learns as it goes: the message to send and the server's last reply.
struct Transfer {
    // Set before the transfer starts: AddCaFile and Failure reach the loaded library through it.
    const mail::CurlFunctions* curl = nullptr;
    std::string message;
    // How many bytes of message libcurl has taken so far.
    size_t sent = 0;
    std::string caFile;  // the name the TLS library reads the checked CA file by
    std::string lastReply;  // the server's last complete reply, one line, control characters removed
    // The lines of a reply whose last line has not come yet.
    std::string replyLines;
};

// Hands libcurl the next piece of the message. With 40000 bytes to send and room for 16384, the
// calls give 16384, 16384 and 7232; a further call gives 0, which libcurl takes as the end of the
// data.
size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t room = size * count;
    const size_t left = transfer->message.size() - transfer->sent;
    const size_t take = left < room ? left : room;
    std::memcpy(buffer, transfer->message.data() + transfer->sent, take);
    transfer->sent += take;
    return take;
}

// Only what the server says is kept: what the client sends holds the login exchange.
int WatchReplies(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto* transfer = static_cast<Transfer*>(user);
    // The data has no terminating zero, so its size has to go with it.
    const std::string line = mail::CleanHeaderValue(std::string_view(data, size));
    if (line.empty())
        return 0;
    // "250-..." continues a reply, "250 ..." ends it.
    if (!transfer->replyLines.empty())
        transfer->replyLines += " ";
    transfer->replyLines += line;
    // The fourth character decides: "250-SIZE" and then "250 HELP" become the one reply "250-SIZE
    // 250 HELP". A line too short to have one, such as a bare "250", ends the reply as well.
    if (line.size() < 4 || line[3] != '-') {
        transfer->lastReply = transfer->replyLines;
        transfer->replyLines.clear();
    }
    return 0;
}

// Adds the private CA file to the store that already holds the system's authorities.
CURLcode AddCaFile(CURL*, void* sslContext, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    X509_STORE* store = transfer->curl->SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store || transfer->curl->X509_STORE_load_file(store, transfer->caFile.c_str()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

// Owns the easy handle and the recipient list given to it. libcurl keeps only a pointer to that
// list, so the destructor cleans up the handle first and frees the list after it. The function
// table is held by reference and must outlive this object.
class CurlHandle {
public:
    explicit CurlHandle(const mail::CurlFunctions& curl) : m_functions(curl), m_curl(curl.easy_init()) {}
    ~CurlHandle() {
        if (m_curl)
            m_functions.easy_cleanup(m_curl);
        if (m_recipients)
            m_functions.slist_free_all(m_recipients);
    }
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    CURL* get() const { return m_curl; }
    void AddRecipient(const std::string& address) {
        // The append copies the string, so the temporary may go, and returns the head of the list,
        // which is kept for the next append.
        m_recipients = m_functions.slist_append(m_recipients, ("<" + address + ">").c_str());
    }
    curl_slist* Recipients() const { return m_recipients; }

private:
    const mail::CurlFunctions& m_functions;
    CURL* m_curl;
    curl_slist* m_recipients = nullptr;
};

// libcurl's code decides first, and the server's reply only where the code names no cause of its
// own. A rejected recipient with the reply "550 No such user" thus becomes messageNotTaken, while
// a connection lost after a "250" reply becomes sendFailed.
ECSmtp::Reason ReasonOf(CURLcode code, const Transfer& transfer) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return ECSmtp::unknownServer;
    case CURLE_COULDNT_CONNECT: return ECSmtp::cannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return ECSmtp::noAnswerInTime;
    case CURLE_PEER_FAILED_VERIFICATION: return ECSmtp::badCertificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_USE_SSL_FAILED: return ECSmtp::noSecureConnection;
    case CURLE_LOGIN_DENIED: return ECSmtp::loginRefused;
    default: break;
    }
    // A reply of 4xx or 5xx after the login: the server turned down the sender, a recipient or
    // the message itself.
    if (!transfer.lastReply.empty() && (transfer.lastReply[0] == '4' || transfer.lastReply[0] == '5'))
        return ECSmtp::messageNotTaken;
    return ECSmtp::sendFailed;
}

// Gathers the facts for the error text. The curl handle must still be alive, as the system's error
// number is read from it.
ECSmtp Failure(CURLcode code, CURL* curl, const std::string& detail, const std::string& endpoint, const Transfer& transfer,
               const std::string& login) {
    const ECSmtp::Reason reason = ReasonOf(code, transfer);
    MailFailureFacts facts;
    facts.endpoint = endpoint;
    // A refused login is told by the login name and the server's reply; libcurl's code and words
    // are left out.
    if (reason == ECSmtp::loginRefused) {
        facts.value = login;
    } else {
        facts.libraryCode = static_cast<int>(code);
        // The detail is what libcurl wrote into the error buffer for this transfer; when it wrote
        // nothing, the general text for the code stands in.
        facts.libraryText = detail.empty() ? transfer.curl->easy_strerror(code) : detail;
    }
    if (reason == ECSmtp::unknownServer || reason == ECSmtp::cannotConnect) {
        long systemCode = 0;  // why the system refused the connection, where it said
        transfer.curl->easy_getinfo(curl, CURLINFO_OS_ERRNO, &systemCode);
        facts.systemCode = static_cast<int>(systemCode);
    } else if (reason != ECSmtp::badCertificate) {
        facts.serverReply = transfer.lastReply;  // where it tells more than libcurl's words
    }
    return ECSmtp(reason, std::move(facts));
}

}  // namespace

MailClient::MailClient() = default;
MailClient::~MailClient() = default;

// Nothing is checked or cleaned in the setters, so they can be called in any order; a bad value
// shows only in MailSend or BuildMessage.
void MailClient::MailSetServer(const std::string& host, int port) {
    m_host = host;
    m_port = port;
}
void MailClient::MailSetSecurity(MailSecurity security) { m_security = security; }
void MailClient::MailSetCaFile(const std::string& path) { m_caFile = path; }
void MailClient::MailSetLogin(const std::string& login) { m_login = login; }
void MailClient::MailSetPassword(const std::string& password) { m_password = password; }
void MailClient::MailSetSenderName(const std::string& name) { m_senderName = name; }
void MailClient::MailSetSenderAddress(const std::string& address) { m_senderAddress = address; }
void MailClient::MailSetReplyTo(const std::string& address) { m_replyTo = address; }
void MailClient::MailSetSubject(const std::string& subject) { m_subject = subject; }
// Adds to the list, as MailAddBodyLine does to the body: neither list is emptied by a send.
void MailClient::MailAddRecipient(const std::string& address, const std::string& name) {
    m_recipients.push_back({address, name});
}
void MailClient::MailSetPriority(int priority) { m_priority = priority; }
void MailClient::MailSetMailer(const std::string& mailer) { m_mailer = mailer; }
void MailClient::MailAddBodyLine(const std::string& line) { m_bodyLines.push_back(line); }
void MailClient::MailSetTimeouts(uint32_t connectMs, uint32_t sendMs) {
    m_connectTimeoutMs = connectMs;
    m_sendTimeoutMs = sendMs;
}

// Throws at the first setting that cannot be used. The values are cleaned before they are checked,
// exactly as they are cleaned before they are sent, so what passes here is what goes out; a value
// that is empty once cleaned counts as missing.
void MailClient::CheckSettings() const {
    bool ipv6 = false;
    const std::string host = mail::CleanHeaderValue(m_host);
    if (host.empty())
        throw ECSmtp(ECSmtp::noServer);
    if (!IsPlainHost(host, &ipv6))
        throw ECSmtp(ECSmtp::badServerName, {.value = host});
    // The port is a plain int, so 0, negative numbers and 65536 can get this far and are stopped
    // before they enter the URL.
    if (m_port < 1 || m_port > 65535)
        throw ECSmtp(ECSmtp::badPort, {.value = std::to_string(m_port)});
    const std::string sender = mail::CleanHeaderValue(m_senderAddress);
    if (!mail::IsPlainAddress(sender))
        throw sender.empty() ? ECSmtp(ECSmtp::noSender) : ECSmtp(ECSmtp::badSender, {.value = sender});
    const std::string replyTo = mail::CleanHeaderValue(m_replyTo);
    if (!replyTo.empty() && !mail::IsPlainAddress(replyTo))
        throw ECSmtp(ECSmtp::badReplyTo, {.value = replyTo});
    if (m_recipients.empty())
        throw ECSmtp(ECSmtp::noRecipient);
    // One bad address refuses the whole message, before any recipient gets it.
    for (const Recipient& recipient : m_recipients) {
        const std::string address = mail::CleanHeaderValue(recipient.address);
        if (!mail::IsPlainAddress(address))
            throw address.empty() ? ECSmtp(ECSmtp::noRecipientAddress) : ECSmtp(ECSmtp::badRecipient, {.value = address});
    }
}

// The settings are checked first because the code below relies on it: the Message-ID takes the
// sender's domain from the last '@', and substr would throw std::out_of_range if there were none.
std::string MailClient::BuildMessage(const std::string& date) const {
    CheckSettings();
    std::string message;
    auto header = [&message](const char* name, const std::string& value) {
        message += name;
        message += ": ";
        message += value;
        message += "\r\n";
    };
    using mail::CleanHeaderValue;
    const std::string sender = CleanHeaderValue(m_senderAddress);
    header("Date", date);
    // The length passed along is the part of the line the header name already takes, here 6
    // characters.
    header("From", mail::FormatMailbox(CleanHeaderValue(m_senderName), sender, std::strlen("From: ")));
    if (const std::string replyTo = CleanHeaderValue(m_replyTo); !replyTo.empty())
        header("Reply-To", mail::FormatMailbox("", replyTo, std::strlen("Reply-To: ")));
    std::string to;
    for (const Recipient& recipient : m_recipients) {
        // A line break followed by a space continues the header, so each further recipient stands
        // on its own line and starts at column 1, where the first starts at 4, after "To: ".
        if (!to.empty())
            to += ",\r\n ";
        to += mail::FormatMailbox(CleanHeaderValue(recipient.name), CleanHeaderValue(recipient.address),
                                  to.empty() ? std::strlen("To: ") : 1);
    }
    header("To", to);
    header("Subject", mail::EncodeUnstructured(CleanHeaderValue(m_subject), std::strlen("Subject: ")));
    static std::atomic<unsigned> counter{0};
    // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    header("Message-ID", "<" + std::to_string(std::time(nullptr)) + "." + std::to_string(getpid()) + "." +
                             std::to_string(++counter) + sender.substr(sender.rfind('@')) + ">");
#pragma GCC diagnostic pop
    // A priority outside 1 to 5 leaves the header out rather than failing the send.
    if (m_priority >= 1 && m_priority <= 5)
        header("X-Priority", std::to_string(m_priority));
    if (const std::string mailer = CleanHeaderValue(m_mailer); !mailer.empty())
        header("X-Mailer", mail::EncodeUnstructured(mailer, std::strlen("X-Mailer: ")));
    header("MIME-Version", "1.0");
    header("Content-Type", "text/plain; charset=UTF-8");
    header("Content-Transfer-Encoding", "quoted-printable");
    // The empty line ends the headers; it is needed even when there are no body lines.
    message += "\r\n";
    for (const std::string& line : m_bodyLines) {
        message += mail::QuotedPrintableLine(line);
        message += "\r\n";
    }
    return message;
}

void MailClient::MailSetCancel(const std::atomic<bool>* cancelled) { m_cancelled = cancelled; }

namespace {

// The CA file, checked before any connection so that a file that cannot be read is said plainly
// rather than as a TLS failure later. Anything but a regular file (a pipe at the name) is refused
// at once, never waited for. The file stays open: the TLS library reads it through the descriptor's
// name, so it reads the file checked here, whatever is put at the path meanwhile.
void OpenCaFile(const std::string& path, FileReader& file) {
    if (file.Open(path))
        return;
    // The error is told again with this step's wording, keeping the path and the system's code.
    const Error& failure = file.GetError();
    throw ECSmtp(ECSmtp::unreadableCaFile,
                 {.failure = failure.Retold("reading the mail server's CA file", failure.Path(), failure.SystemCode())});
}

// libcurl's progress hook, called while it connects and sends: a non-zero answer ends the transfer.
int EndWhenCancelled(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // The 1 makes easy_perform return CURLE_ABORTED_BY_CALLBACK, which MailSend turns into
    // ECSmtp::cancelled.
    return static_cast<const std::atomic<bool>*>(data)->load() ? 1 : 0;
}

}  // namespace

void MailClient::MailSend() {
    if (m_cancelled && m_cancelled->load())
        throw ECSmtp(ECSmtp::cancelled);
    Transfer transfer;
    // Settings are checked in here, so a bad one throws before the CA file is opened or libcurl is
    // loaded.
    transfer.message = BuildMessage(mail::FormatMailDate(std::time(nullptr)));
    // Declared in this scope so that the descriptor stays open through easy_perform:
    // transfer.caFile is only a name for it, such as "/proc/self/fd/7".
    FileReader caFile;
    if (!m_caFile.empty()) {
        OpenCaFile(m_caFile, caFile);
        transfer.caFile = "/proc/self/fd/" + std::to_string(caFile.Descriptor());
    }

    const Result<const mail::CurlFunctions*> functions = mail::Curl();
    if (!functions)
        throw ECSmtp(ECSmtp::clientNotSetUp, {.failure = functions.GetError()});
    transfer.curl = *functions;
    const mail::CurlFunctions& api = **functions;
    CurlHandle handle(api);
    CURL* curl = handle.get();
    if (!curl)
        throw ECSmtp(ECSmtp::clientNotSetUp);

    bool ipv6 = false;
    std::string host = mail::CleanHeaderValue(m_host);
    // The answer is not needed, as CheckSettings has accepted this same host; only the IPv6 flag
    // is. "::1" becomes "[::1]", and with port 25 the endpoint is "[::1]:25".
    IsPlainHost(host, &ipv6);
    if (ipv6 && host.front() != '[')
        host = "[" + host + "]";
    const std::string endpoint = Endpoint(host, m_port);
    const bool ssl = m_security == MailSecurity::Ssl;
    const std::string url = (ssl ? "smtps://" : "smtp://") + endpoint;

    char errorBuffer[CURL_ERROR_SIZE] = {};
    api.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    api.easy_setopt(curl, CURLOPT_URL, url.c_str());
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, which would disturb the other threads of
    // the process.
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The casts matter: easy_setopt takes variable arguments and reads a long here, so a narrower
    // type would be misread. To libcurl 0 does not mean "at once": it selects the default connect
    // timeout, and no limit at all for the whole send.
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeoutMs));
    api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_sendTimeoutMs));
    // A login goes only through TLS: without STARTTLS the send is refused rather than the password
    // sent in clear (CRAM-MD5 too, whose answer can be attacked offline).
    const bool login = !m_login.empty();
    api.easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(ssl || login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 asks that the certificate be issued for the host in the URL; the line above
    // covers only its chain of authorities.
    api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.empty()) {
        // No CA store is kept for reuse, so AddCaFile adds to one made for this connection.
        api.easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        api.easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, AddCaFile);
        api.easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &transfer);
    }
    if (login) {
        api.easy_setopt(curl, CURLOPT_USERNAME, m_login.c_str());
        api.easy_setopt(curl, CURLOPT_PASSWORD, m_password.c_str());
    }
    // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    const std::string from = "<" + mail::CleanHeaderValue(m_senderAddress) + ">";
#pragma GCC diagnostic pop
    api.easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    // The envelope gets the bare addresses, cleaned like those in the To header; the names appear
    // only there.
    for (const Recipient& recipient : m_recipients)
        handle.AddRecipient(mail::CleanHeaderValue(recipient.address));
    api.easy_setopt(curl, CURLOPT_MAIL_RCPT, handle.Recipients());
    // With upload on, libcurl sends mail data; without it, the recipients would be used for a
    // command such as VRFY.
    api.easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    api.easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
    api.easy_setopt(curl, CURLOPT_READDATA, &transfer);
    // The full size is known beforehand, so libcurl can announce it to a server that supports
    // SIZE, which may then refuse a message that is too large before it is sent.
    api.easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(transfer.message.size()));
    // The debug hook only collects the server's replies for the error texts.
    api.easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    api.easy_setopt(curl, CURLOPT_DEBUGFUNCTION, WatchReplies);
    api.easy_setopt(curl, CURLOPT_DEBUGDATA, &transfer);
    if (m_cancelled) {
        // Despite its name this switches the progress hook on: libcurl does not call it while
        // NOPROGRESS is 1.
        api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, EndWhenCancelled);
        api.easy_setopt(curl, CURLOPT_XFERINFODATA, m_cancelled);
    }

    const CURLcode result = api.easy_perform(curl);
    if (result == CURLE_ABORTED_BY_CALLBACK && m_cancelled && m_cancelled->load())
        throw ECSmtp(ECSmtp::cancelled);
    if (result == CURLE_USE_SSL_FAILED && login && !ssl)
        throw ECSmtp(ECSmtp::noStartTls, {.value = mail::CleanHeaderValue(m_login), .endpoint = endpoint});
    if (result != CURLE_OK)
        throw Failure(result, curl, mail::CleanHeaderValue(errorBuffer), endpoint, transfer, mail::CleanHeaderValue(m_login));
}

}  // namespace platform
