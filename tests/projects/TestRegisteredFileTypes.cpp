#include "projects/RegisteredFileTypes.h"

#include <cctype>

#include <QMimeDatabase>
#include <gtest/gtest.h>

#include "projects/CZkBkConfig.h"
#include "projects/FileMask.h"

// The MIME database of this machine: a few types every Debian installation registers.
TEST(RegisteredFileTypes, RealTypesFromTheMimeDatabase) {
    CZkBkConfig::LoadRegisteredFileTypes();
    std::unique_lock<std::mutex> lock(FileIconLock);
    const std::string pdfComment = QMimeDatabase().mimeTypeForName("application/pdf").comment().toStdString();
    ASSERT_GT(RegisteredFileTypes.GetSize(), 100);
    ASSERT_EQ(RegisteredTypeIcons.size(), static_cast<size_t>(RegisteredFileTypes.GetSize()));
    for (const char* mask : {"*.pdf", "*.jpg", "*.txt"}) {
        const int index = RegisteredFileTypes.Find(mask);
        ASSERT_GE(index, 0) << mask;
        const CBkFileType& type = RegisteredFileTypes[index];
        EXPECT_EQ(type.mask, mask);
        EXPECT_FALSE(type.description.empty()) << mask;
        EXPECT_NE(type.description.back(), ' ') << mask;
        EXPECT_EQ(type.extraText, "");
        EXPECT_EQ(type.flags, 55);
        EXPECT_GE(RegisteredTypeIcons[static_cast<size_t>(index)], 0) << mask;
    }
    EXPECT_EQ(RegisteredFileTypes[RegisteredFileTypes.Find("*.pdf")].description, pdfComment);

    // Masks are "*." + a lower-case extension that starts with a letter, each once, in order.
    for (int i = 0; i < RegisteredFileTypes.GetSize(); ++i) {
        const std::string& mask = RegisteredFileTypes[i].mask;
        ASSERT_GT(mask.size(), 2u);
        EXPECT_EQ(mask.substr(0, 2), "*.");
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(mask[2]))) << mask;
        EXPECT_EQ(LowerText(mask), mask);
        if (i > 0) {
            EXPECT_LT(RegisteredFileTypes[i - 1].mask, mask);
        }
    }
    EXPECT_EQ(RegisteredFileTypes.Find("*.7z"), -1);  // a digit follows the dot

    // A second load gives the same list and adds no icon locations.
    const CBkFileTypeList first = RegisteredFileTypes;
    const int locations = RegisteredIconCache.GetCount();
    lock.unlock();
    CZkBkConfig::LoadRegisteredFileTypes();
    lock.lock();
    EXPECT_EQ(RegisteredFileTypes, first);
    EXPECT_EQ(RegisteredIconCache.GetCount(), locations);

    std::string description;
    EXPECT_GE(RegisteredFileTypes.FindByExtension("/home/ana/Scan.PDF", description), 0);
    EXPECT_EQ(description, pdfComment);
}
