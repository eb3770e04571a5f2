// "Enviar Test" against a real SMTP server on 127.0.0.1 that offers STARTTLS with a self-signed
// certificate, named as the account's CA file: the mail arrives encrypted with the values typed on
// the page, the page stays usable meanwhile, and a refused login is told with the client's text.

#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <filesystem>

#include "common/ScrambleKey.h"
#include "projects/config/CZkBkConfig.h"
#include "shell/settings/CNotityPropPage.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TempDir.h"

using windowtest::FindById;

// The tests share one server and one temporary folder, and Qt Test runs the slots in declaration
// order. The count of received mails in the first test therefore holds only while no earlier slot
// delivers a mail to the same server.
class TestTestMail : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. If a check fails here, Qt Test runs none of them, so the tests
    // can use m_server without a null check.
    void initTestCase() {
        QVERIFY(ScrambleKey::Load(m_dir.Path()));
        std::string error;
        QVERIFY2(testsupport::MakeSelfSignedCertificate(m_dir / "cert.pem", m_dir / "key.pem", "IP:127.0.0.1,DNS:localhost",
                                                         &error),
                 error.c_str());
        testsupport::SmtpTestServer::Options options;
        options.tls = testsupport::SmtpTestServer::Tls::StartTls;
        options.certFile = m_dir / "cert.pem";
        options.keyFile = m_dir / "key.pem";
        options.login = "ana";
        options.password = "clave buena";
        std::filesystem::create_directories(m_dir / "mail");
        m_server = std::make_unique<testsupport::SmtpTestServer>(options, m_dir / "mail");
        QVERIFY2(m_server->Start(&error), error.c_str());
    }

    void theTestMailArrivesEncrypted() {
        CZkBkConfig config(m_dir / "QuentoBackup.ini");
        // A self-signed certificate is its own issuer, so the same file serves as the CA file that
        // vouches for it.
        config.NotifyAccount.sSmtpCAFile = m_dir / "cert.pem";
        CNotityPropPage page(&config);
        Fill(page, "clave buena");
        // Attached before the click, so that the signal cannot come before anyone listens.
        QSignalSpy done(&page, &CNotityPropPage::TestMailDone);
        testsupport::BoxAnswers boxes;
        FindById<QPushButton>(&page, CNotityPropPage::kSendTest)->click();
        // No event loop has run since the click returned, so the click itself must have disabled
        // the button, with the sending still under way.
        QVERIFY(!FindById<QPushButton>(&page, CNotityPropPage::kSendTest)->isEnabled());
        QVERIFY(done.wait(60000));
        // Retried rather than compared once, because the box may appear only after the signal has
        // been seen.
        QTRY_COMPARE(boxes.Texts(), QStringList{QString::fromUtf8("Correo enviado con éxito...\n")});
        QCOMPARE(done.front().front().toBool(), true);
        const std::vector<testsupport::ReceivedMail> mails = m_server->Messages();
        QCOMPARE(mails.size(), size_t(1));
        QVERIFY(mails[0].tls);
        QCOMPARE(mails[0].rcptTos, std::vector<std::string>{"admin@corvane.example"});
        QVERIFY(mails[0].Header("Subject").rfind("Corvane log de backup m", 0) == 0);
        QVERIFY(mails[0].body.find("Admin Corvane") != std::string::npos);
        // The port was only typed into the page. Finding it in the configuration shows that
        // sending first takes the fields over into the account.
        QCOMPARE(config.NotifyAccount.iSmtpPort, m_server->Port());
        QVERIFY(FindById<QPushButton>(&page, CNotityPropPage::kSendTest)->isEnabled());
    }

    void aRefusedLoginIsTold() {
        CZkBkConfig config(m_dir / "QuentoBackup.ini");
        config.NotifyAccount.sSmtpCAFile = m_dir / "cert.pem";
        CNotityPropPage page(&config);
        Fill(page, "clave mala");
        QSignalSpy done(&page, &CNotityPropPage::TestMailDone);
        testsupport::BoxAnswers boxes;
        page.OnSendTest();
        QVERIFY(done.wait(60000));
        QCOMPARE(done.front().front().toBool(), false);
        QTRY_COMPARE(boxes.SeenBoxes().size(), size_t(1));
        QVERIFY(boxes.Texts().front().startsWith("Error: "));
        QCOMPARE(boxes.SeenBoxes().front().icon, QMessageBox::Critical);
        // The refused password stays in the account: a failed login does not undo what sending
        // took from the page.
        QCOMPARE(config.NotifyAccount.sSmtpPwd.GetPassword(), std::string("clave mala"));
    }

    // A server that takes the connection and never answers: closing the sheet ends the test mail
    // at once, whatever the client's time-outs, instead of holding the window thread until they run
    // out.
    void closingThePageCancelsAWaitingTestMail() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        CZkBkConfig config(m_dir / "QuentoBackup.ini");
        // Held by pointer, so that the test decides when the page is destroyed and can time it.
        auto page = std::make_unique<CNotityPropPage>(&config);
        Fill(*page, QString());
        // Fill has typed the account for the real server, so the login is emptied and the port
        // replaced by that of the silent one.
        FindById<QLineEdit>(page.get(), CNotityPropPage::kLogin)->clear();
        FindById<QLineEdit>(page.get(), CNotityPropPage::kPort)->setText(QString::number(silent.serverPort()));
        // Ten minutes each, against the 30 seconds allowed below. With short time-outs the client
        // could end by itself and the test would pass without any cancelling.
        page->m_connectTimeoutMs = 600000;
        page->m_sendTimeoutMs = 600000;
        testsupport::BoxAnswers boxes;
        page->OnSendTest();
        QVERIFY(!FindById<QPushButton>(page.get(), CNotityPropPage::kSendTest)->isEnabled());
        QTRY_VERIFY(silent.hasPendingConnections());  // the client waits for the greeting now
        QElapsedTimer closing;
        closing.start();
        // The destructor is what is being timed: it has to stop the waiting client before it
        // returns.
        page.reset();
        // Far below the time-outs: the client gave up when asked.
        QVERIFY2(closing.elapsed() < 30000, qPrintable(QString::number(closing.elapsed())));
        // Delivers events still queued by the cancelled sending, so that a late message box would
        // show up in the next check.
        QCoreApplication::processEvents();
        QVERIFY(boxes.SeenBoxes().empty());
    }

private:
    // Fills in the account of m_server. Only the password goes in key by key; QTest::keyClicks
    // takes ASCII text, which the passwords used here are.
    void Fill(CNotityPropPage& page, const QString& password) {
        FindById<QLineEdit>(&page, CNotityPropPage::kSmtpServer)->setText("127.0.0.1");
        FindById<QLineEdit>(&page, CNotityPropPage::kPort)->setText(QString::number(m_server->Port()));
        FindById<QLineEdit>(&page, CNotityPropPage::kLogin)->setText("ana");
        QTest::keyClicks(FindById<QLineEdit>(&page, CNotityPropPage::kPassword), password);
        FindById<QLineEdit>(&page, CNotityPropPage::kEMailAddr)->setText("backup@corvane.example");
        FindById<QLineEdit>(&page, CNotityPropPage::kAdminEMail)->setText("admin@corvane.example");
        FindById<QLineEdit>(&page, CNotityPropPage::kFromName)->setText("Corvane");
    }

    // Declared before the server, so it is destroyed after it: the certificate, key and mail
    // folder outlive their user.
    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::SmtpTestServer> m_server;
};

QB_QTEST_MAIN(TestTestMail)
#include "TestTestMail.moc"
