/*
 * Runs a Python mail server as a child process and turns what it stores on disk into ReceivedMail
 * values. Start translates the options into command-line arguments, then blocks until the child
 * prints a line with its port; the destructor ends the child by closing its input. The messages do
 * not travel over that pipe: the child is given a folder, and Messages reads numbered JSON files
 * from it on each call. MakeSelfSignedCertificate stands apart and can supply the files that the
 * certificate options name.
 */
#include "tests/support/SmtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <strings.h>

namespace testsupport {

namespace {

// Given afresh to each wait in Start, so it limits one silent stretch, not the whole start.
constexpr int kStartTimeoutMs = 30000;
const char* const kPython = "/usr/bin/python3";  // Debian's, which sees python3-aiosmtpd

std::string Str(const QString& text) { return text.toStdString(); }
QString QStr(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Defined here so that the header needs no Qt; the destructor below needs the complete type to
// delete it.
struct SmtpTestServer::Process {
    QProcess process;
};

std::string ReceivedMail::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    }
    return {};
}

int ReceivedMail::HeaderCount(const std::string& name) const {
    // Counts repeats that Header hides, since Header stops at the first match.
    return static_cast<int>(std::count_if(headers.begin(), headers.end(), [&](const auto& header) {
        return strcasecmp(header.first.c_str(), name.c_str()) == 0;
    }));
}

SmtpTestServer::SmtpTestServer(Options options, std::string folder)
    : m_options(std::move(options)), m_folder(std::move(folder)) {}

SmtpTestServer::~SmtpTestServer() {
    if (!m_process)
        return;
    QProcess& process = m_process->process;
    process.closeWriteChannel();  // the server ends when its input closes
    // Ten seconds to end by itself, then a kill, so a hung server cannot block the test for good.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

bool SmtpTestServer::Start(std::string* error) {
    QStringList args{QStringLiteral(QB_SMTP_TEST_SERVER), "--out", QStr(m_folder)};
    switch (m_options.tls) {
    case Tls::None: args << "--tls" << "none"; break;
    case Tls::StartTls: args << "--tls" << "starttls"; break;
    case Tls::Implicit: args << "--tls" << "implicit"; break;
    }
    if (!m_options.certFile.empty())
        args << "--cert" << QStr(m_options.certFile) << "--key" << QStr(m_options.keyFile);
    if (!m_options.login.empty())
        args << "--login" << QStr(m_options.login) << "--password" << QStr(m_options.password) << "--mechanisms"
             << QStr(m_options.mechanisms);
    if (m_options.silent)
        args << "--silent";

    // Stored before anything can fail, so the destructor also ends a child whose start was given
    // up halfway.
    m_process = std::make_unique<Process>();
    QProcess& process = m_process->process;
    // Keeps the child's error text out of the line parsed below and available for the failure
    // message.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(kPython, args);
    if (!process.waitForStarted(kStartTimeoutMs)) {
        *error = "cannot start " + std::string(kPython) + ": " + Str(process.errorString());
        return false;
    }
    QByteArray line;
    // A read may bring only part of the line: "READY 25" and then "25\n" are joined into "READY
    // 2525\n", which gives port 2525.
    while (!line.endsWith('\n')) {
        if (!process.waitForReadyRead(kStartTimeoutMs)) {
            *error = "the SMTP test server did not start: " + process.readAllStandardError().toStdString();
            return false;
        }
        line += process.readLine();
    }
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() != 2 || words[0] != "READY") {
        *error = "unexpected line from the SMTP test server: " + line.toStdString();
        return false;
    }
    m_port = words[1].toInt();
    return m_port > 0;
}

std::vector<ReceivedMail> SmtpTestServer::Messages() const {
    std::vector<ReceivedMail> mails;
    // Numbering starts at 1 and the first number without a readable file ends the list, so a gap
    // would hide later messages.
    for (int n = 1;; ++n) {
        QFile file(QStr(m_folder) + QStringLiteral("/mail-%1.json").arg(n));
        if (!file.open(QIODevice::ReadOnly))
            break;
        const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
        ReceivedMail mail;
        mail.mailFrom = Str(record["mail_from"].toString());
        for (const QJsonValue& to : record["rcpt_tos"].toArray())
            mail.rcptTos.push_back(Str(to.toString()));
        mail.authMechanism = Str(record["auth_mechanism"].toString());
        mail.tls = record["tls"].toBool();
        // Headers come as an array of pairs, which keeps their order and repeated names;
        // HeaderCount relies on that.
        for (const QJsonValue& header : record["headers"].toArray()) {
            const QJsonArray pair = header.toArray();
            mail.headers.emplace_back(Str(pair[0].toString()), Str(pair[1].toString()));
        }
        mail.body = Str(record["body"].toString());
        mail.raw = Str(record["raw"].toString());
        mails.push_back(std::move(mail));
    }
    return mails;
}

bool MakeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile, const std::string& altNames,
                               std::string* error) {
    QProcess openssl;
    // Puts openssl's error output into the same stream, so that readAll below returns it for the
    // message.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                              "/CN=QuentoBackup test server", "-addext", QStr("subjectAltName=" + altNames),
                              "-keyout", QStr(keyFile), "-out", QStr(certFile)});
    // The wait also fails when openssl cannot be started; errorString then carries the reason.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        *error = "openssl failed: " + openssl.readAll().toStdString() + Str(openssl.errorString());
        return false;
    }
    return true;
}

}  // namespace testsupport
