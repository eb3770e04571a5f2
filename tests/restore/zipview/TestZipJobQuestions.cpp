// The archive jobs' questions over an archive window (QtZipPrompts): asked from the job's thread,
// every one of them ends when the job is asked to stop, whichever dialog or box it shows, and
// answers as the person's "Cancelar" would (no row skipped, no volume, no viewer, no password).
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

#include "engine/archives/ArchivePassword.h"
#include "engine/archives/ZipJobQuestions.h"
#include "platform/core/Thread.h"
#include "restore/zipview/QtZipPrompts.h"
#include "tests/support/QtTestMain.h"

namespace {

// Runs `ask` as a job does, on a thread of its own; `asked` is what it answered.
class JobAsking {
public:
    explicit JobAsking(std::function<int()> ask)
        : m_thread([this, ask] {
              m_answer = ask();
              return 0;
          }) {
        m_thread.Create();
        m_thread.Resume();
    }
    bool Ended() const { return m_thread.IsFinished(); }
    void Stop() { m_thread.RequestCancel(); }
    int Answer() const { return m_answer.load(); }

private:
    std::atomic<int> m_answer{-1};
    platform::FunctionThread m_thread;
};

}  // namespace

class TestZipJobQuestions : public QObject {
    Q_OBJECT
private slots:
    void aStopEndsEveryOpenQuestion_data() {
        QTest::addColumn<int>("question");
        QTest::newRow("row question") << 0;
        QTest::newRow("job's failure") << 1;
        QTest::newRow("volume") << 2;
        QTest::newRow("viewer's offer") << 3;
        QTest::newRow("password") << 4;
        QTest::newRow("overwrite") << 5;
    }
    void aStopEndsEveryOpenQuestion() {
        QFETCH(int, question);
        QWidget window;
        window.show();
        restore::QtZipPrompts prompts(&window);
        // 1 is the answer that lets the job go on; 0 the one that stops it or changes nothing
        const std::function<int()> asks[] = {
            [&] { return int(engine::AskToContinue(prompts, "Zip", "Can't extract file \n[a.txt]\nContinue?")); },
            [&] {
                engine::ShowJobError(prompts, "Zip", "La tarea terminó por un error inesperado:\nx");
                return 0;
            },
            [&] { return int(engine::AskVolume(prompts, 2, "/media/a.z02")); },
            [&] { return int(prompts.AskOffer({"Zip", "Can't extract file list", "Abrir en el visor"})); },
            [&] {
                engine::ArchivePassword password;
                return int(password.Next(prompts, true, true) == engine::ArchivePassword::Turn::Try);
            },
            [&] {
                platform::ui::OverwriteQuestion overwrite;
                overwrite.caption = "Extract files";
                overwrite.path = "/tmp/a.txt";
                return int(prompts.AskOverwrite(overwrite).choice != platform::ui::OverwriteChoice::Cancel);
            },
        };
        JobAsking asking(asks[question]);
        QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 20000));
        QVERIFY(!asking.Ended());
        asking.Stop();
        QVERIFY2(QTest::qWaitFor([&] { return asking.Ended(); }, 20000), "the job still waits for the question");
        QCOMPARE(asking.Answer(), 0);
        QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 20000));
    }

    // The offer is taken by its button, whatever its text reads once shown: a desktop that marks
    // the buttons' keys (an '&' put in their texts) changes it.
    void theOfferIsTakenByItsButton() {
        QWidget window;
        window.show();
        restore::QtZipPrompts prompts(&window);
        JobAsking asking([&] { return int(prompts.AskOffer({"Zip", "Can't extract file list", "Abrir en el visor"})); });
        QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 20000));
        QPushButton* offer = nullptr;
        for (QPushButton* button : QApplication::activeModalWidget()->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Abrir en el visor")) offer = button;
        QVERIFY(offer);
        offer->setText(QStringLiteral("&Abrir en el visor"));
        offer->click();
        QVERIFY2(QTest::qWaitFor([&] { return asking.Ended(); }, 20000), "the job still waits for the question");
        QCOMPARE(asking.Answer(), 1);
    }
};

QB_QTEST_MAIN(TestZipJobQuestions)
#include "TestZipJobQuestions.moc"
