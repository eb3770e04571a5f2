/*
 * Edits the mail account used for notices, checks it, warns when a change would stop the mail of
 * projects, and sends a test mail. CheckValues runs the field checks and then the question about
 * the projects, while SaveSettings runs only the field checks and stores the account built by
 * TypedAccount. The test button saves first and then sends on a worker thread, which works on
 * copies and hands its result back to the window thread through ShowResult. At most one worker
 * exists at a time, and the destructor cancels and joins it, since it uses members of the page.
 */
#include "shell/settings/CNotityPropPage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <thread>

#include "common/SpanishErrors.h"
#include "engine/notices/MailNotice.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/StoredText.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/ProjectRules.h"
#include "projects/stored/TypedValues.h"
#include "shell/settings/PageControls.h"

using shell::settingspage::WithId;

namespace shell {

// Takes plain digits with optional blanks around them: " 587 " gives 587, while "+25" and "25a"
// give nothing. Callers get an empty optional for every refusal and tell the user themselves.
std::optional<int> ParseSmtpPort(const std::string& text) {
    const QString trimmed = QString::fromStdString(text).trimmed();
    // At most five characters means at most 99999, so toInt cannot overflow. Leading zeros count
    // towards the length: "00025" gives 25, "000025" is refused.
    if (trimmed.isEmpty() || trimmed.size() > 5)
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    const int port = trimmed.toInt();
    // Five digits can still be too many: "65536" gets this far and is refused here, as is "0".
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

std::string TestMailSubject(const platform::Time& now) {
    return "Corvane log de backup " + now.Format("m%m-%d-%Y_%H#%M#%S");
}

// Returns the first thing missing, in the order server, sender, recipient, or an empty text when
// all three are there. The texts have no final full stop because OnSendTest puts them into "Error:
// %1.".
std::string TestMailRefusal(const CZkBkNotifyAccount& account) {
    if (account.sSmtpServer.empty())
        return "No se ha indicado el servidor SMTP";
    if (account.sEMailAddr.empty())
        return "No se ha indicado la dirección de remitente (\"Email address\")";
    if (account.sAdminEMail.empty())
        return "No se ha indicado el destinatario (\"Admin email\")";
    return {};
}

// Returns nothing on success; a failure leaves as an exception, which the caller must catch. It
// touches no widget, so it can run outside the window thread. The flag behind cancelled is handed
// over by pointer and must outlive the call.
void SendTestMail(const CZkBkNotifyAccount& account, const platform::Time& now, uint32_t connectTimeoutMs,
                  uint32_t sendTimeoutMs, const std::atomic<bool>* cancelled) {
    platform::MailClient mail;
    mail.MailSetCancel(cancelled);
    engine::SetMailAccount(mail, account);
    mail.MailSetSubject(TestMailSubject(now));
    mail.MailSetPriority(3);
    mail.MailSetMailer("Reporte system Corvane");
    for (const std::string& line : {std::string("Hola"), std::string(),
                                    "Aquí el log del último Backup  " + now.Format("m%m-%d-%Y_%H#%M#%S"), std::string(),
                                    std::string("-------------"), std::string("Soporte"), std::string("Admin Corvane")})
        mail.MailAddBodyLine(line);
    mail.MailSetTimeouts(connectTimeoutMs, sendTimeoutMs);
    mail.MailSend();
}

}  // namespace shell

// m_openedAccount keeps the account as it was when the page opened. m_config cannot serve for that
// later, because a test mail saves the typed account into it.
CNotityPropPage::CNotityPropPage(CZkBkConfig* config, std::vector<shell::MailingProject> mailing, QWidget* parent)
    : CConfigPage(parent), m_config(config), m_openedAccount(config->NotifyAccount), m_mailing(std::move(mailing)) {
    const CZkBkNotifyAccount& account = config->NotifyAccount;
    const auto edit = [](const std::string& text, int id) { return WithId(new QLineEdit(gui::ShownText(text)), id); };
    m_address = edit(account.sEMailAddr, kEMailAddr);
    m_server = edit(account.sSmtpServer, kSmtpServer);
    m_port = edit(std::to_string(account.iSmtpPort), kPort);
    m_port->setMaximumWidth(90);
    m_ssl = WithId(new QCheckBox(QStringLiteral("SSL")), kSsl);
    m_ssl->setChecked(account.bSSL != 0);
    m_login = edit(account.sSmtpLogin, kLogin);
    // The password field opens empty even when one is stored; the placeholder only says that there
    // is one. An empty field therefore does not mean "no password", and m_passwordEdited tells the
    // two apart.
    m_password = edit(std::string(), kPassword);
    m_password->setEchoMode(QLineEdit::Password);
    if (!account.sSmtpPwd.GetScrambled().empty())
        m_password->setPlaceholderText(QStringLiteral("(contraseña guardada)"));
    m_fromName = edit(account.sFromName, kFromName);
    m_admin = edit(account.sAdminEMail, kAdminEMail);
    m_sendTest = WithId(new QPushButton(QStringLiteral("Enviar Test")), kSendTest);

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(m_port);
    portRow->addWidget(m_ssl);
    portRow->addStretch();
    auto* group = new QGroupBox(QStringLiteral(" Cuenta de Email "));
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Email address"), m_address);
    form->addRow(QStringLiteral("SMTP server"), m_server);
    form->addRow(QStringLiteral("Port"), portRow);
    form->addRow(QStringLiteral("SMTP login"), m_login);
    form->addRow(QStringLiteral("SMTP password"), m_password);
    form->addRow(QStringLiteral("De nombre"), m_fromName);
    form->addRow(QStringLiteral("Admin email"), m_admin);
    auto* testRow = new QHBoxLayout;
    testRow->addStretch();
    testRow->addWidget(m_sendTest);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(testRow);
    layout->addStretch();

    // textEdited comes only from the user's editing, not from setText. Typing something and
    // deleting it again counts as an edit, so TypedAccount then sets an empty password.
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    // clicked is not emitted by setChecked, so loading the account leaves a stored port such as
    // 587 alone. Only the user's click replaces it, with 465 when SSL goes on and 25 when it goes
    // off.
    connect(m_ssl, &QCheckBox::clicked, this, [this](bool on) { m_port->setText(QString::number(on ? 465 : 25)); });
    connect(m_sendTest, &QPushButton::clicked, this, [this] { OnSendTest(); });
}

// Stops at the first field that fails, shows one message and selects that field's text. After a
// true result ParseSmtpPort is sure to give a value for the same text, which SaveSettings relies
// on.
bool CNotityPropPage::CheckTyped() {
    if (!shell::ParseSmtpPort(m_port->text().toStdString())) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Notificar"),
                           QStringLiteral("El puerto debe ser un número entre 1 y 65535."), QMessageBox::Ok, this);
        m_port->setFocus();
        m_port->selectAll();
        return false;
    }
    // The texts as one line each, the addresses one address each (or none: no mail is sent).
    const struct {
        QLineEdit* field;
        const char* what;
        bool address;
    } texts[] = {
        {m_address, "La dirección de email", true}, {m_server, "El servidor SMTP", false},
        {m_login, "El usuario SMTP", false},     {m_fromName, "El nombre del remitente", false},
        {m_admin, "El email del administrador", true},
    };
    for (const auto& text : texts) {
        const std::string typed = text.field->text().toStdString();
        // An empty address goes through the plain text check instead of the address check, since
        // leaving it out is allowed here.
        const platform::Status checked = text.address && !typed.empty() ? projects::CheckMailAddress(typed, text.what)
                                                                         : projects::CheckTypedText(typed, text.what);
        if (!checked) {
            gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Notificar"),
                               QString::fromStdString(common::SpanishErrorText(checked.GetError())), QMessageBox::Ok, this);
            text.field->setFocus();
            text.field->selectAll();
            return false;
        }
    }
    // A password pasted with its line break would be sent with it, and the server refuse the login.
    if (m_passwordEdited) {
        if (const platform::Status typed = projects::CheckTypedPassword(m_password->text().toStdString()); !typed) {
            gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Notificar"),
                               QString::fromStdString(common::SpanishErrorText(typed.GetError())), QMessageBox::Ok, this);
            m_password->setFocus();
            m_password->selectAll();
            return false;
        }
    }
    return true;
}

// Starts from the stored account and replaces what the fields hold, so a member without a field,
// and a password that was not edited, carry over. It changes nothing in m_config, which lets
// ConfirmMailStillSent try out an account before it is saved.
CZkBkNotifyAccount CNotityPropPage::TypedAccount(int port) const {
    // A text the person did not change keeps its bytes, whatever their encoding.
    CZkBkNotifyAccount account = m_config->NotifyAccount;
    account.sSmtpServer = gui::TakenText(m_server->text(), account.sSmtpServer);
    if (m_passwordEdited)
        account.sSmtpPwd.SetPassword(m_password->text().toStdString());
    account.bSSL = m_ssl->isChecked() ? 1 : 0;
    account.iSmtpPort = port;
    account.sSmtpLogin = gui::TakenText(m_login->text(), account.sSmtpLogin);
    account.sFromName = gui::TakenText(m_fromName->text(), account.sFromName);
    account.sEMailAddr = gui::TakenText(m_address->text(), account.sEMailAddr);
    account.sAdminEMail = gui::TakenText(m_admin->text(), account.sAdminEMail);
    return account;
}

// Tests each project's address against two accounts, the one from the opening of the page and the
// typed one, and asks only if some project could send with the first and not with the second.
// Having removed the SMTP server, the user sees the projects that worked until now; if there was
// no server before either, nothing is asked. True means go on, either because nothing stops or
// because the user agreed.
bool CNotityPropPage::ConfirmMailStillSent() {
    // Comparing with m_config instead would miss the change after a test mail, since both sides
    // would then be the typed account.
    const CZkBkNotifyAccount& stored = m_openedAccount;
    const CZkBkNotifyAccount typed = TypedAccount(shell::ParseSmtpPort(m_port->text().toStdString()).value_or(0));
    // Only what this change would stop: a project whose mail the stored account cannot send either
    // was told so where its mail was chosen.
    QString stopped;
    for (const shell::MailingProject& project : m_mailing) {
        if (!projects::CheckMailCanBeSent(stored, project.address))
            continue;
        if (const platform::Status sent = projects::CheckMailCanBeSent(typed, project.address); !sent)
            stopped += QStringLiteral("\n%1: %2").arg(QString::fromStdString(project.name),
                                                     QString::fromStdString(common::SpanishErrorText(sent.GetError())));
    }
    if (stopped.isEmpty())
        return true;
    const QMessageBox::StandardButton answer = gui::AskMessageBox(
        QMessageBox::Warning, QStringLiteral("Notificar"),
        QStringLiteral("Con esta cuenta, estos proyectos no podrán enviar el email que piden después de cada "
                       "backup:\n%1\n\n¿Guardar la cuenta así de todos modos?")
            .arg(stopped),
        QMessageBox::Yes | QMessageBox::No, this, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        return true;
    // The focus goes to the first empty one of server and sender; with both filled in, it goes to
    // the administrator's address.
    QLineEdit* missing = typed.sSmtpServer.empty() ? m_server : typed.sEMailAddr.empty() ? m_address : m_admin;
    missing->setFocus();
    return false;
}

// The order matters: the question about the projects makes sense only for fields that have passed,
// and && skips it when they have not.
bool CNotityPropPage::CheckValues() { return CheckTyped() && ConfirmMailStillSent(); }

bool CNotityPropPage::SaveSettings() {
    if (!CheckTyped())
        return false;
    m_config->NotifyAccount = TypedAccount(*shell::ParseSmtpPort(m_port->text().toStdString()));
    return true;
}

// The typed account is saved into m_config before the test, so it stays there whatever the outcome
// of the mail. The button is disabled until ShowResult, which keeps a second test from starting
// while one is running.
void CNotityPropPage::OnSendTest() {
    if (!SaveSettings())
        return;
    m_sendTest->setEnabled(false);
    // Assigning to a std::thread that is still joinable ends the program, so the former worker has
    // to be joined even though its work is over.
    if (m_worker.joinable())
        m_worker.join();  // ended: it let the button go again
    const CZkBkNotifyAccount account = m_config->NotifyAccount;
    // This exit also goes through ShowResult, which enables the button again; a bare return would
    // leave it disabled.
    if (const std::string refusal = shell::TestMailRefusal(account); !refusal.empty()) {
        ShowResult(false, QStringLiteral("Error: %1.\n").arg(QString::fromStdString(refusal)));
        return;
    }
    const platform::Time now = platform::Time::Now();
    // The send is bounded by the client's time-outs; the page waits for it before it goes.
    m_worker = std::thread([this, account, now, connectMs = m_connectTimeoutMs, sendMs = m_sendTimeoutMs] {
        bool sent = false;
        QString text;
        // An exception that leaves a thread's function ends the program, so failures are turned
        // into a text here. The mail error comes first because its handler can say what went
        // wrong.
        try {
            shell::SendTestMail(account, now, connectMs, sendMs, &m_cancelTest);
            sent = true;
            text = QStringLiteral("Correo enviado con éxito...\n");
        } catch (const platform::ECSmtp& e) {
            text = QStringLiteral("Error: %1.\n").arg(QString::fromStdString(platform::MailErrorText(e)));
        } catch (const std::exception&) {
            text = QStringLiteral("Unknown error.\n");
        }
        // Widgets may be used only from the window thread, so the result is queued for the page's
        // own thread. With the page as context, Qt drops the call if the page is destroyed before
        // it is delivered.
        QMetaObject::invokeMethod(this, [this, sent, text] { ShowResult(sent, text); }, Qt::QueuedConnection);
    });
}

CNotityPropPage::~CNotityPropPage() {
    // Closing the sheet ends a test mail still on its way: the client gives up within about a
    // second, whatever its time-outs, so the window thread waits no longer than that.
    m_cancelTest = true;
    // The flag must be set before the join, or the wait would last as long as the send. Without
    // the join the worker would go on using a destroyed page, and destroying a joinable
    // std::thread ends the program.
    if (m_worker.joinable())
        m_worker.join();
}

// Runs on the window thread, called directly for a refusal and through the queue after a send.
// open returns at once, so TestMailDone is emitted while the message is still on screen, and the
// box deletes itself when it is closed.
void CNotityPropPage::ShowResult(bool sent, const QString& text) {
    m_sendTest->setEnabled(true);
    QMessageBox* box = gui::MakeMessageBox(sent ? QMessageBox::Information : QMessageBox::Critical,
                                           QStringLiteral("QuentoBackup"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    emit TestMailDone(sent);
}
