// The folder page's listing thread: a scan that does not stop (a folder on a share that no longer
// answers) holds the window thread no longer than the stop bound, hands nothing over afterwards, and
// a new scan lists the folder as usual meanwhile.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QObject>

#include "editor/folders/FolderScan.h"
#include "tests/editor/folders/FolderPageTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

class FolderScanTest : public ::testing::Test, protected foldertest::WithApplication {
protected:
    FolderScanTest() {
        dir.WriteFile("root/a.doc", "data");
        dir.WriteFile("root/b.txt", "data");
    }

    testsupport::TempDir dir;
    QObject receiver;
};

TEST_F(FolderScanTest, AScanThatDoesNotStopIsLeftAfterTheBoundAndHandsNothingOver) {
    // The scan's thread waits here until the test lets it go, whatever it is asked.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto reached = std::make_shared<std::promise<void>>();
    // Held by the stuck scans' work: gone once both threads have ended.
    auto stuckWork = std::make_shared<int>(0);
    const std::weak_ptr<int> stuckRunning = stuckWork;
    int stuckHandedOver = 0;
    std::optional<size_t> listed;
    {
        FolderScan scan(&receiver, std::chrono::milliseconds(50));
        scan.Start(dir / "root/", dir / "root/", [released, reached, stuckWork](std::vector<FolderFileRow>&) {
            reached->set_value();
            released.wait();
        }, [&stuckHandedOver](std::vector<FolderFileRow>) { ++stuckHandedOver; });
        reached->get_future().wait();

        // A new scan stops the stuck one (within the bound) and lists the folder.
        scan.Start(dir / "root/", dir / "root/", {}, [&listed](std::vector<FolderFileRow> rows) { listed = rows.size(); });
        EXPECT_TRUE(testsupport::WaitFor([&] {
            QCoreApplication::processEvents();
            return listed.has_value();
        }));
        EXPECT_EQ(listed, 2u);
        EXPECT_FALSE(scan.Running());

        // Stuck again: the end of the scan object leaves it too.
        scan.Start(dir / "root/", dir / "root/", [released, stuckWork](std::vector<FolderFileRow>&) { released.wait(); },
                   [&stuckHandedOver](std::vector<FolderFileRow>) { ++stuckHandedOver; });
    }
    stuckWork.reset();
    release->set_value();
    EXPECT_TRUE(testsupport::WaitFor([&] { return stuckRunning.expired(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(stuckHandedOver, 0);
}

}  // namespace
