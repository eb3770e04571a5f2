// The file-options word through every page that shows it (the plain page with "Default", as the
// file-type windows and the folder page hold it, and without, as the wizard does; the project's
// options): loaded and saved without a change it comes back bit for bit; what each control and the
// project's rule changes; and the golden project's options written back byte for byte.

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include <functional>
#include <memory>

#include "editor/pages/CPropBkOptions.h"
#include "tests/editor/pages/GoldenProject.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/QtTestMain.h"

using windowtest::FindById;

namespace {

using MakePage = std::function<std::unique_ptr<CPropBkFileOptions>()>;

struct Host {
    const char* name;
    MakePage make;
};

const Host kHosts[] = {
    {"file type and folder (Default offered)", [] { return std::make_unique<CPropBkFileOptions>(nullptr, 0xFFFF); }},
    {"wizard (no Default)", [] { return std::make_unique<CPropBkFileOptions>(nullptr, 2); }},
    {"project options", [] { return std::make_unique<CPropBkOptions>(); }},
};

// Words the stored files hold: the starting values of projects, folders and file types, every
// compression code and some that no entry has, each bit alone, and bits no control shows.
const uint32_t kWords[] = {
    0x222, 0x17, 0x23, 0x26, 0x27, 0x0,   0x02,  0x04,  0x06,  0x08,  0x10,  0x20,       0x40,
    0x80,  0x01, 0x100, 0x200, 0x300, 0x400, 0x500, 0xFF00, 0x422, 0x4AE, 0x10226, 0xFFFFFFFF, 0x80000327,
};

struct Loaded {
    explicit Loaded(const MakePage& make, uint32_t word) : page(make()) {
        page->uFileOptions = word;
        CPropBkShape::Show(page.get());
    }
    template <class Control>
    Control* Find(int id) { return FindById<Control>(page.get(), id); }
    uint32_t Saved() {
        page->SaveData(true);
        return page->uFileOptions;
    }
    std::unique_ptr<CPropBkFileOptions> page;
};

}  // namespace

class TestFileOptionsPages : public QObject {
    Q_OBJECT

private slots:
    void unchangedWordComesBack_data() {
        QTest::addColumn<int>("host");
        QTest::addColumn<uint>("word");
        for (int host = 0; host < int(std::size(kHosts)); ++host) {
            for (uint32_t word : kWords)
                QTest::addRow("%s 0x%x", kHosts[host].name, word) << host << uint(word);
        }
    }
    void unchangedWordComesBack() {
        QFETCH(int, host);
        QFETCH(uint, word);
        Loaded loaded(kHosts[host].make, word);
        QCOMPARE(loaded.page->uFileOptions, word);
        QCOMPARE(loaded.Saved(), word);
    }

    // What a change of one control does to a word.
    void controlsChangeTheirBits_data() {
        QTest::addColumn<int>("host");
        QTest::addColumn<uint>("word");
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("entry");  // a list's new entry; -1 clicks a check
        QTest::addColumn<uint>("saved");
        using P = CPropBkFileOptions;
        QTest::newRow("newer only chosen") << 0 << 0x222u << int(P::kChangeKind) << 1 << 0x226u;
        QTest::newRow("any change chosen") << 0 << 0x226u << int(P::kChangeKind) << 0 << 0x222u;
        QTest::newRow("by date off") << 0 << 0x222u << int(P::kByDate) << -1 << 0x220u;
        QTest::newRow("by content on") << 0 << 0x222u << int(P::kByContent) << -1 << 0x22Au;
        QTest::newRow("hidden files on keeps other bits") << 0 << 0x80000233u << int(P::kHiddenFiles) << -1 << 0x80000273u;
        QTest::newRow("store chosen") << 0 << 0x222u << int(P::kCompression) << 1 << 0x122u;
        QTest::newRow("Default chosen") << 0 << 0x422u << int(P::kCompression) << 0 << 0x022u;
        QTest::newRow("no code, Normal chosen without Default") << 1 << 0x22u << int(P::kCompression) << 2 << 0x222u;
        QTest::newRow("unknown code, Normal chosen") << 1 << 0x522u << int(P::kCompression) << 2 << 0x222u;
        QTest::newRow("folder default word, newer only off") << 0 << 0x27u << int(P::kChangeKind) << 0 << 0x23u;
        QTest::newRow("folder default word, open files off") << 0 << 0x27u << int(P::kOpenFiles) << -1 << 0x07u;
    }
    void controlsChangeTheirBits() {
        QFETCH(int, host);
        QFETCH(uint, word);
        QFETCH(int, control);
        QFETCH(int, entry);
        Loaded loaded(kHosts[host].make, word);
        if (entry < 0)
            loaded.Find<QCheckBox>(control)->click();
        else
            loaded.Find<QComboBox>(control)->setCurrentIndex(entry);
        QTEST(loaded.Saved(), "saved");
    }

    void changeKindFollowsByDate() {
        Loaded loaded(kHosts[0].make, 0x204);
        auto* kind = loaded.Find<QComboBox>(CPropBkFileOptions::kChangeKind);
        QVERIFY(!kind->isEnabled());
        QCOMPARE(kind->currentText(), QString("Sólo Más Nuevos"));
        loaded.Find<QCheckBox>(CPropBkFileOptions::kByDate)->click();
        QVERIFY(kind->isEnabled());
        QCOMPARE(loaded.Saved(), 0x206u);
    }

    void compressionEntries() {
        Loaded withDefault(kHosts[0].make, 0x500);
        auto* list = withDefault.Find<QComboBox>(CPropBkFileOptions::kCompression);
        QCOMPARE(list->count(), 5);
        QCOMPARE(list->currentText(), QString("Default"));
        Loaded without(kHosts[1].make, 0x02);
        list = without.Find<QComboBox>(CPropBkFileOptions::kCompression);
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->currentText(), QString("Rápido"));
        list->setCurrentIndex(-1);
        QCOMPARE(without.Saved(), 0x202u);
    }

    // Locked files come only with open files: ticking them ticks open files, unticking open files
    // unticks them.
    void lockedFilesFollowOpenFiles() {
        CPropBkOptions page;
        page.uFileOptions = 0x202;
        page.bRemoveUnexisting = true;
        CPropBkShape::Show(&page);
        FindById<QCheckBox>(&page, CPropBkOptions::kLocked)->click();
        QVERIFY(FindById<QCheckBox>(&page, CPropBkFileOptions::kOpenFiles)->isChecked());
        page.SaveData(true);
        QCOMPARE(page.uFileOptions, 0x222u);
        QVERIFY(page.bEnableLocked);
        FindById<QCheckBox>(&page, CPropBkFileOptions::kOpenFiles)->click();
        QVERIFY(!FindById<QCheckBox>(&page, CPropBkOptions::kLocked)->isChecked());
        FindById<QCheckBox>(&page, CPropBkOptions::kKeepDeleted)->click();
        page.SaveData(true);
        QCOMPARE(page.uFileOptions, 0x202u);
        QVERIFY(!page.bEnableLocked);
        QVERIFY(!page.bRemoveUnexisting);
    }

    void goldenProjectOptionsComeBack() {
        pagetest::GoldenProject golden;
        QVERIFY(golden.loaded);
        CBkProject& project = *golden.project;
        CPropBkOptions page;
        page.uFileOptions = project.uDetectChanges;
        page.bRemoveUnexisting = project.bRemoveUnexisting;
        page.bEnableLocked = project.bEnableLocked;
        CPropBkShape::Show(&page);
        QVERIFY(FindById<QCheckBox>(&page, CPropBkOptions::kKeepDeleted)->isChecked());
        QVERIFY(page.SaveData(true));
        project.uDetectChanges = page.uFileOptions;
        project.bRemoveUnexisting = page.bRemoveUnexisting;
        project.bEnableLocked = page.bEnableLocked;
        QCOMPARE(golden.SavedFile(), golden.unchanged);
    }
};

QB_QTEST_MAIN(TestFileOptionsPages)
#include "TestFileOptionsPages.moc"
