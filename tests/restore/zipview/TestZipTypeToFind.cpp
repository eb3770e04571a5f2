// Type-to-find in an archive window's list: the keys typed find the next row whose shown name
// begins with them, as Qt's own search does (keys add up, the same key again goes on, round to the
// top, case ignored, in the order shown), without asking the model for a cell's text row by row,
// which held a list of a million rows 0.4-1.0 s per key.
#include <QApplication>
#include <QtTest>

#include <string>
#include <vector>

#include "restore/zipview/ZipRecordList.h"
#include "restore/zipview/ZipRecordModel.h"
#include "engine/archives/ZipSort.h"
#include "engine/archives/ZipWorkerRecord.h"
#include "tests/support/QtTestMain.h"

namespace {

// Counts the cell texts the list asks for.
class CountingModel : public restore::ZipRecordModel {
public:
    using ZipRecordModel::ZipRecordModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole) ++texts;
        return ZipRecordModel::data(index, role);
    }
    mutable int texts = 0;
};

constexpr int kFiller = 3000;

}  // namespace

class TestZipTypeToFind : public QObject {
    Q_OBJECT
private:
    engine::ZipWorkerRecord m_record{engine::ZipWindowKind::Viewer};

private slots:
    void initTestCase() {
        // every key of a case typed within the interval, whatever the machine's load
        QApplication::setKeyboardInputInterval(3'600'000);
        std::vector<std::string> names = {"zeta/", "alpha/", "docs/Beta.txt", "docs/beta-2.txt", "mid/"};
        for (int i = 0; i < kFiller; ++i) {
            std::string name = "files/file-";  // appended: a literal before a temporary warns (-Wrestrict)
            name += std::to_string(10000 + i) + ".txt";
            names.push_back(name);
        }
        names.push_back("zz-last.txt");
        for (const std::string& name : names) {
            CZkBkZipFileRecord row;
            row.SetName(name);
            row.index = static_cast<uint32_t>(m_record.rows.size());
            m_record.rows.push_back(row);
        }
        m_record.sortKeys = engine::MakeSortKeys(m_record.rows);
    }

    void findsTheNextRowThatBeginsWithTheKeys_data() {
        QTest::addColumn<QStringList>("keys");       // each a key press
        QTest::addColumn<QString>("startAt");        // the current row's name before, "" for none
        QTest::addColumn<bool>("sortedByName");
        QTest::addColumn<QString>("found");          // the current row's name after, "" for none
        const QStringList beta = {"b", "E", "t"};
        QTest::newRow("keys add up, case ignored") << beta << "" << false << "docs/Beta.txt";
        QTest::newRow("a folder by the name it shows") << QStringList{"z", "e"} << "" << false << "zeta/";
        QTest::newRow("the same key goes on to the next") << QStringList{"z", "z"} << "" << false << "zz-last.txt";
        QTest::newRow("a new search starts after the current row")
            << QStringList{"b"} << "docs/Beta.txt" << false << "docs/beta-2.txt";
        QTest::newRow("round to the top") << QStringList{"a"} << "mid/" << false << "alpha/";
        QTest::newRow("deep in the list") << QStringList{"f", "i", "l", "e", "-", "1", "2", "9", "9", "9"} << ""
                                          << false << "files/file-12999.txt";
        QTest::newRow("none begins so: the current row stays") << QStringList{"q"} << "mid/" << false << "mid/";
        QTest::newRow("in the order shown") << QStringList{"z"} << "" << true << "zeta/";
        QTest::newRow("in the order shown, next") << QStringList{"z", "z"} << "" << true << "zz-last.txt";
        QTest::newRow("in the order shown, by name") << QStringList{"b"} << "" << true << "docs/Beta.txt";
    }
    void findsTheNextRowThatBeginsWithTheKeys() {
        QFETCH(QStringList, keys);
        QFETCH(QString, startAt);
        QFETCH(bool, sortedByName);
        QFETCH(QString, found);
        CountingModel model(m_record, false, nullptr);
        model.Reload();
        restore::ZipRecordList list(&model, nullptr);
        if (sortedByName) {
            engine::ZipSortState state(false);
            state.Choose(engine::ZipSortKey::Name);
            model.Sort(state);
        }
        const auto listRowOf = [&](const QString& name) {
            for (int row = 0; row < model.rowCount(); ++row)
                if (QString::fromStdString(m_record.rows[model.RowAt(row)].name) == name) return row;
            return -1;
        };
        if (!startAt.isEmpty()) list.setCurrentIndex(model.index(listRowOf(startAt), 0));
        model.texts = 0;
        for (const QString& key : keys) list.keyboardSearch(key);
        QVERIFY2(model.texts <= 10, qPrintable(QStringLiteral("%1 cell texts asked for").arg(model.texts)));
        const QModelIndex current = list.currentIndex();
        const QString now = current.isValid() ? QString::fromStdString(m_record.rows[model.RowAt(current.row())].name)
                                              : QString();
        QCOMPARE(now, found);
    }
};

QB_QTEST_MAIN(TestZipTypeToFind)
#include "TestZipTypeToFind.moc"
