#pragma once
// What the tests of the archive windows' jobs in a program of their own share: an archive on a
// share that stops answering, the program with its windows, and the answer to the extract dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>

#include "platform/zip/ArchiveObject.h"
#include "restore/zipview/CZkBkZipExtractDlg.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "restore/zipview/ZipProgressDialog.h"
#include "restore/zipview/ZipRecordList.h"
#include "tests/engine/archives/SilentArchive.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/WaitFor.h"

namespace ziptest {

// True while this process holds `path` open.
inline bool HeldOpen(const std::string& path) { return !testsupport::DescriptorsBelow(path).empty(); }

// Answers the silent read: the job left running then ends and lets its archive go.
inline void AnswerAndExpectLetGo(SilentArchive& silent, const std::string& archive) {
    silent.Answer();
    EXPECT_TRUE(testsupport::WaitFor([&] { return !HeldOpen(archive); })) << "the job ended and let its archive go";
}

// The archive windows' stop bound while it lives; the program's own again after it.
class StopBoundForTest {
public:
    explicit StopBoundForTest(std::chrono::milliseconds bound) { restore::ZipWindow::SetStopBound(bound); }
    ~StopBoundForTest() { restore::ZipWindow::SetStopBound(restore::ZipProgressDialog::kStopBound); }
    StopBoundForTest(const StopBoundForTest&) = delete;
    StopBoundForTest& operator=(const StopBoundForTest&) = delete;
};

// An archive of two files, one large enough to take several reads.
inline void WriteTwoFiles(const std::string& archive, const std::string& scratch) {
    WriteOurArchive(archive, {{"a.txt", std::string(200000, 'a')}, {"b.txt", "bee"}}, scratch);
}

// Accepts the extract dialog as it comes, with the options the window was given.
inline void AcceptExtractDialog() {
    auto* accept = new QTimer(qApp);
    QObject::connect(accept, &QTimer::timeout, accept, [accept] {
        if (auto* dialog = qobject_cast<CZkBkZipExtractDlg*>(QApplication::activeModalWidget())) {
            accept->stop();
            accept->deleteLater();
            dialog->accept();
        }
    });
    accept->start(5);
}

// The application with an owner window never shown (as the archive manager owns the archive
// windows); the windows owned by it go with it before the application ends.
class WindowsProgram {
public:
    WindowsProgram() : m_app(m_argc, m_argv), m_owner(new QWidget) {}
    ~WindowsProgram() { delete m_owner; }
    WindowsProgram(const WindowsProgram&) = delete;
    WindowsProgram& operator=(const WindowsProgram&) = delete;
    QWidget* Owner() const { return m_owner; }

private:
    int m_argc = 1;
    char m_name[16] = "TestZipJobs";
    char* m_argv[2] = {m_name, nullptr};
    QApplication m_app;
    QWidget* m_owner;
};

// The application with a ZIP viewer shown.
class ViewerProgram : public WindowsProgram {
public:
    ViewerProgram() : viewer(new CZkBkZipViewer(Owner())) { viewer->show(); }
    // Opens the archive in the viewer and chooses every row.
    bool OpenAll(const std::string& archive) {
        if (!viewer->OpenZip(archive)) return false;
        viewer->List()->selectAll();
        return true;
    }

    CZkBkZipViewer* const viewer;
};

}  // namespace ziptest
