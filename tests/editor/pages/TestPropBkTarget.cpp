// The target page on the golden project, driven offscreen: the kinds and sizes it takes or refuses
// as a table, a refusal that leaves the record as it was, the drive list, the rules between the
// checks, and a load and save without a change that writes project.cfg back byte for byte.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "editor/pages/CPropBkTarget.h"
#include "tests/editor/pages/GoldenProject.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/LoopMount.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"

using windowtest::FindById;
using windowtest::Shown;

namespace {

// The cases copy the golden project's target into a page, work its lists, checks and fields, and
// compare the record, the message boxes or the saved project afterwards. TargetPage does the
// loading and finds the controls. SaveData(true) takes the controls into the record and answers
// whether they were accepted; SaveData(false) goes the other way, so a case that changes a page
// field after loading calls it before touching the controls. The constant is the byte size of the
// golden target's drive, which must survive wherever the size is refused or not read; it is too
// large for 32 bits.
constexpr int64_t kGoldenSize = 16008609792;

// The page on the golden project's target, loaded and shown.
struct TargetPage {
    // The configuration goes in by pointer, so the golden project must outlive the page. Cases
    // that need drives or a backup folder put them in before building a TargetPage.
    explicit TargetPage(pagetest::GoldenProject& golden) : page(&golden.config) {
        page.Target = golden.project->Target;
        page.bDrvDefaultProp = golden.project->bDrvDefaultProp;
        // Comes after both fields are filled, since the controls are loaded from them here.
        CPropBkShape::Show(&page);
    }
    // Kinds are 0 for removable, 1 for the backup folder and 2 for a folder. The row is looked up
    // by that value, because the rows shift when a page offers fewer kinds; a kind not offered
    // gives -1 and clears the selection.
    void SelectKind(int kind) {
        auto* list = FindById<QComboBox>(&page, CPropBkTarget::kTargetKind);
        list->setCurrentIndex(list->findData(kind));
    }
    void SelectDrive(const QString& drive) {
        auto* list = FindById<QComboBox>(&page, CPropBkTarget::kDrive);
        const int index = list->findData(drive);
        list->setCurrentIndex(index);
        // Qt sends activated only when a user picks an entry, not on setCurrentIndex, so the
        // signal is sent by hand to make this count as a user's choice.
        emit list->activated(index);
    }
    QComboBox* Size() { return FindById<QComboBox>(&page, CPropBkTarget::kSize); }
    QCheckBox* Check(int id) { return FindById<QCheckBox>(&page, id); }

    CPropBkTarget page;
};

}  // namespace

class TestPropBkTarget : public QObject {
    Q_OBJECT

private slots:
    void unchangedSaveWritesTheSameBytes() {
        pagetest::GoldenProject golden;
        QVERIFY(golden.loaded);
        TargetPage target(golden);
        QVERIFY(target.page.SaveData(true));
        // The page worked on copies, so both the target and the default-options flag have to go
        // back before the project is saved.
        golden.project->Target = target.page.Target;
        golden.project->bDrvDefaultProp = target.page.bDrvDefaultProp;
        QCOMPARE(golden.SavedFile(), golden.unchanged);
    }

    // The golden target is a folder; the removable kind starts from its drive (16 008 609 792 bytes,
    // direct write, not detected). The size is read only for the removable kind.
    void kindsAndSizes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("size");  // "-": as shown
        QTest::addColumn<int>("directWrite");  // -1: as shown
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::addColumn<qlonglong>("saved");
        // The same word is refused for the removable kind further down; here it passes, and the
        // drive keeps its golden size.
        QTest::newRow("folder, size not read") << 2 << "nada" << -1 << "" << qlonglong(kGoldenSize);
        QTest::newRow("backup folder, size not read") << 1 << "0" << -1 << "" << qlonglong(kGoldenSize);
        // The text the page itself shows for the size must read back as exactly the same number of
        // bytes.
        QTest::newRow("removable, size as shown") << 0 << "-" << -1 << "" << qlonglong(kGoldenSize);
        // Leading blanks are skipped and MB counts 1 048 576 bytes: 650 x 1 048 576 = 681 574 400.
        QTest::newRow("removable, preset 650 MB") << 0 << "     650 MB" << -1 << "" << qlonglong(681574400);
        // Without a unit the number is in bytes, and the blanks between the digits only group
        // them: "1 457 500" gives 1457500.
        QTest::newRow("removable, bytes") << 0 << "1 457 500" << 0 << "" << qlonglong(1457500);
        // Auto is stored as size 0 and needs direct write, which this row turns on; the next row
        // turns it off and is refused.
        QTest::newRow("removable, auto any case") << 0 << " aUtO " << 1 << "" << qlonglong(0);
        QTest::newRow("removable, auto without direct write") << 0 << "Auto" << 0
                                                               << "Auto disk size ENABLED only for directwrite disks!"
                                                               << qlonglong(kGoldenSize);
        QTest::newRow("removable, words") << 0 << "nada" << -1 << "Wrong disk size!" << qlonglong(kGoldenSize);
        // A typed 0 is refused although Auto is itself stored as 0, so that value can be reached
        // only through the word.
        QTest::newRow("removable, zero") << 0 << "0" << -1 << "Wrong disk size!" << qlonglong(kGoldenSize);
    }
    void kindsAndSizes() {
        QFETCH(int, kind);
        QFETCH(QString, size);
        QFETCH(int, directWrite);
        QFETCH(QString, message);
        QFETCH(qlonglong, saved);
        pagetest::GoldenProject golden;
        TargetPage target(golden);
        // The golden project has default options on, which grey the size and direct write. They
        // are turned off and the controls reloaded first, because a reload after the edits would
        // put the record's values over them.
        target.page.bDrvDefaultProp = false;
        target.page.SaveData(false);
        target.SelectKind(kind);
        // Set before the size is typed: changing direct write can itself rewrite the size, as the
        // CD/DVD drive below shows.
        if (directWrite >= 0)
            target.Check(CPropBkTarget::kDirectWrite)->setChecked(directWrite == 1);
        if (size != "-")
            target.Size()->setEditText(size);
        // Taken after the controls are changed but before the save, so a refusal that stored even
        // one field shows up as a difference.
        const CBkProjectTarget before = target.page.Target;
        testsupport::BoxAnswers boxes;
        const bool accepted = target.page.SaveData(true);
        // The message column also gives the expected answer: an empty one means the save must be
        // accepted.
        QCOMPARE(accepted, message.isEmpty());
        QCOMPARE(qlonglong(target.page.Target.drive.Size), saved);
        if (accepted) {
            QCOMPARE(int(target.page.Target.iTargetType), kind);
            QVERIFY(boxes.SeenBoxes().empty());
        } else {
            QVERIFY(target.page.Target == before);
            QCOMPARE(boxes.Texts(), QStringList{message});
            QCOMPARE(boxes.SeenBoxes().front().caption, QString("Edit disk drive properties"));
            QCOMPARE(boxes.SeenBoxes().front().icon, QMessageBox::Warning);
        }
    }

    // A refused size keeps the whole record as it was, the folder typed for the folder kind too;
    // once the size is mended the save goes through.
    void refusalKeepsTheRecord() {
        pagetest::GoldenProject golden;
        TargetPage target(golden);
        target.page.bDrvDefaultProp = false;
        target.page.SaveData(false);
        // Typed while the folder kind is still chosen; the refusal comes later, from the removable
        // kind's size.
        FindById<QLineEdit>(&target.page, CPropBkTarget::kFolder)->setText("/srv/otra");
        target.SelectKind(0);
        target.Size()->setEditText("cero");
        testsupport::BoxAnswers boxes;
        QVERIFY(!target.page.SaveData(true));
        // The typed folder must not have reached the record, though it stays in its field, as the
        // check after the return to the folder kind shows.
        QVERIFY(target.page.Target == golden.project->Target);
        QCOMPARE(target.page.bDrvDefaultProp, false);
        target.SelectKind(2);
        QCOMPARE(FindById<QLineEdit>(&target.page, CPropBkTarget::kFolder)->text(), QString("/srv/otra"));
        // This goes through because the folder kind does not read the size, so "cero" no longer
        // matters and the drive keeps its golden size.
        QVERIFY(target.page.SaveData(true));
        // The save closes the folder with a slash: "/srv/otra" is stored as "/srv/otra/".
        QCOMPARE(target.page.Target.sFolder, std::string("/srv/otra/"));
        QCOMPARE(target.page.Target.drive.Size, kGoldenSize);
    }

    // For this kind the folder field only displays the configuration's backup folder: it is
    // read-only, the note appears, and the browse button and drive list are hidden.
    void backupFolderKindShowsTheProgramFolder() {
        pagetest::GoldenProject golden;
        golden.config.BackupFolder = golden.dir / "Backup/";
        TargetPage target(golden);
        target.SelectKind(1);
        auto* folder = FindById<QLineEdit>(&target.page, CPropBkTarget::kFolder);
        QCOMPARE(folder->text(), QString::fromStdString(golden.config.BackupFolder));
        QVERIFY(folder->isReadOnly());
        QVERIFY(FindById<QLabel>(&target.page, CPropBkTarget::kNote)->isVisible());
        QVERIFY(!FindById<QWidget>(&target.page, CPropBkTarget::kBrowse)->isVisible());
        QVERIFY(!FindById<QComboBox>(&target.page, CPropBkTarget::kDrive)->isVisible());
        QVERIFY(target.page.SaveData(true));
        QCOMPARE(int(target.page.Target.iTargetType), 1);
        // The displayed path belongs to the configuration, so the save takes the new kind but must
        // leave the project's own folder in the record.
        QCOMPARE(target.page.Target.sFolder, golden.project->Target.sFolder);
    }

    // The drive list names every enabled configured drive; the golden drive, configured nowhere,
    // shows no entry and keeps its own properties. Choosing a drive takes its configured ones.
    void driveListAndTakingADrive() {
        pagetest::GoldenProject golden;
        // The last value decides whether a drive is listed: the 1 on /mnt/apagada keeps it out,
        // the 0 on the other two lets them in.
        golden.config.DiskDrives = {{"/media/ana/STICK", platform::DriveType::Removable, 1457500, 0, 1, 0},
                                    {"/mnt/apagada", platform::DriveType::Fixed, 0, 1, 1, 1},
                                    {"/dev/sr0", platform::DriveType::CdRom, 0, 1, 1, 0}};
        TargetPage target(golden);
        target.page.bDrvDefaultProp = false;
        target.page.SaveData(false);
        target.SelectKind(0);
        auto* list = FindById<QComboBox>(&target.page, CPropBkTarget::kDrive);
        QVERIFY(list->findData("/media/ana/STICK") >= 0);
        QVERIFY(list->findData("/dev/sr0") >= 0);
        QCOMPARE(list->findData("/mnt/apagada"), -1);
        QCOMPARE(list->currentIndex(), -1);
        QVERIFY(!list->itemIcon(list->findData("/dev/sr0")).isNull());
        // With no entry selected, the type shown comes from the target's own drive record and not
        // from the list.
        QCOMPARE(FindById<QLineEdit>(&target.page, CPropBkTarget::kType)->text(), QString("REMOVABLE"));

        target.SelectDrive("/media/ana/STICK");
        QCOMPARE(target.Size()->currentText(), QString("1 457 500 bytes"));
        QVERIFY(!target.Check(CPropBkTarget::kDirectWrite)->isChecked());
        QVERIFY(!target.Check(CPropBkTarget::kAutoDetect)->isChecked());
        QVERIFY(target.page.SaveData(true));
        // Compares the whole drive record, so the properties without a check of their own here
        // must have come over from the configuration as well.
        QCOMPARE(target.page.Target.drive, golden.config.DiskDrives[0]);

        // A CD/DVD drive: direct writing puts 550 MB into the size, without it 700 MB.
        target.SelectDrive("/dev/sr0");
        QCOMPARE(FindById<QLineEdit>(&target.page, CPropBkTarget::kType)->text(), QString("CD/DVD"));
        // The drive is configured with direct write on, so this first click turns it off and gives
        // 700 MB; the second turns it on again and gives 550 MB. Auto detect has to be off for
        // this, since it greys the check and a disabled check ignores click().
        target.Check(CPropBkTarget::kDirectWrite)->click();
        QCOMPARE(target.Size()->currentText(), QString("700.0 MB"));
        target.Check(CPropBkTarget::kDirectWrite)->click();
        QCOMPARE(target.Size()->currentText(), QString("550.0 MB"));
        QVERIFY(target.page.SaveData(true));
        // 550 x 1 048 576 = 576 716 800: the size filled in by the check is saved just like a
        // typed one.
        QCOMPARE(target.page.Target.drive.Size, int64_t{576716800});
        QCOMPARE(target.page.Target.drive.Drive, std::string("/dev/sr0"));
    }

    // A medium mounted now is listed with its label, by its device as by its mount point.
    void driveListShowsTheMediumsLabel() {
        pagetest::GoldenProject golden;
        // Declared after the golden project and so destroyed before it, while the temporary folder
        // holding the mount point still exists. If Skip() gives a reason, the case is skipped and
        // does not fail.
        const testsupport::LoopMount disk(golden.dir, golden.dir / "media/COPIAS", "COPIAS");
        if (!disk.Skip().empty())
            QSKIP(disk.Skip().c_str());
        // One medium is configured twice, by device and by mount point, and both entries must find
        // the same label.
        golden.config.DiskDrives = {{disk.Device(), platform::DriveType::Removable, 0, 1, 1, 0},
                                    {disk.MountPoint(), platform::DriveType::Removable, 0, 1, 1, 0}};
        TargetPage target(golden);
        auto* list = FindById<QComboBox>(&target.page, CPropBkTarget::kDrive);
        // The lookup uses the bare path, which stays the entry's data; the label is added only to
        // the text shown.
        QCOMPARE(list->itemText(list->findData(QString::fromStdString(disk.Device()))),
                 QString::fromStdString(disk.Device() + " [COPIAS]"));
        QCOMPARE(list->itemText(list->findData(QString::fromStdString(disk.MountPoint()))),
                 QString::fromStdString(disk.MountPoint() + " [COPIAS]"));
    }

    // "Opciones Default" greys size, direct write and auto detect; "Auto detectar" greys size and
    // direct write. Their values are still saved.
    void checkRules() {
        pagetest::GoldenProject golden;
        TargetPage target(golden);
        target.SelectKind(0);
        // No reload is needed here: the golden project already has default options on, which is
        // the state the first rule is about.
        QVERIFY(target.Check(CPropBkTarget::kDefaultOptions)->isChecked());
        for (int id : {CPropBkTarget::kAutoDetect, CPropBkTarget::kDirectWrite})
            QVERIFY(!target.Check(id)->isEnabled());
        QVERIFY(!target.Size()->isEnabled());
        target.Check(CPropBkTarget::kDefaultOptions)->click();
        QVERIFY(target.Check(CPropBkTarget::kAutoDetect)->isEnabled());
        QVERIFY(!target.Check(CPropBkTarget::kAutoDetect)->isChecked());
        QVERIFY(target.Size()->isEnabled());
        // Default options are off by now, so the greying that follows comes from auto detect
        // alone.
        target.Check(CPropBkTarget::kAutoDetect)->click();
        QVERIFY(!target.Size()->isEnabled());
        QVERIFY(!target.Check(CPropBkTarget::kDirectWrite)->isEnabled());
        QVERIFY(target.page.SaveData(true));
        QCOMPARE(target.page.bDrvDefaultProp, false);
        // The field holds the opposite of the check: ticking auto detect stores 0.
        QCOMPARE(target.page.Target.drive.AutoDetectOff, 0);
        // The size was greyed in both states, yet the save keeps it and does not reset it to 0.
        QCOMPARE(target.page.Target.drive.Size, kGoldenSize);
    }

    void kindsOfferedByTheMask() {
        pagetest::GoldenProject golden;
        // Built directly and not through TargetPage, which passes no mask. Leaving out the backup
        // folder moves the folder kind up to row 1, so a row number is not a kind number.
        CPropBkTarget page(&golden.config, nullptr, CPropBkTarget::kOfferRemovable | CPropBkTarget::kOfferFolder);
        auto* list = FindById<QComboBox>(&page, CPropBkTarget::kTargetKind);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(1), QString("Carpeta en Disco Local, Red, etc..."));
        // The page starts from its own Target here, not the golden one, so the kind is set before
        // Show loads the controls from it.
        page.Target.iTargetType = projects::TargetType::OtherFolder;
        CPropBkShape::Show(&page);
        QVERIFY(!FindById<QCheckBox>(&page, CPropBkTarget::kLocalCopy)->isVisible());
        QVERIFY(Shown(FindById<QLineEdit>(&page, CPropBkTarget::kFolder)));
    }
};

QB_QTEST_MAIN(TestPropBkTarget)
#include "TestPropBkTarget.moc"
