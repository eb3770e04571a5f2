#include "projects/filetypes/RegisteredFileTypes.h"

#include <cctype>

#include <QMimeDatabase>
#include <gtest/gtest.h>

#include "projects/config/CZkBkConfig.h"
#include "projects/filetypes/FileMask.h"

// The first reader reads the database; a configuration load only has it read again at the next use.
TEST(RegisteredFileTypes, ReadAtFirstUseAndAgainAfterAConfigurationLoad) {
    const auto first = RegisteredFileTypes::Get();
    EXPECT_TRUE(RegisteredFileTypes::IsRead());
    EXPECT_GT(first->Types.GetSize(), 100);
    EXPECT_EQ(RegisteredFileTypes::Get(), first);
    CZkBkConfig::LoadRegisteredFileTypes();
    EXPECT_FALSE(RegisteredFileTypes::IsRead());
    const auto second = RegisteredFileTypes::Get();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Types, first->Types);
}

// The MIME database of this machine: a few types every Debian installation registers.
TEST(RegisteredFileTypes, RealTypesFromTheMimeDatabase) {
    CZkBkConfig::LoadRegisteredFileTypes();
    const auto snapshot = RegisteredFileTypes::Get();
    const CBkFileTypeList& types = snapshot->Types;
    const std::string pdfComment = QMimeDatabase().mimeTypeForName("application/pdf").comment().toStdString();
    ASSERT_GT(types.GetSize(), 100);
    ASSERT_EQ(snapshot->IconLocations.size(), static_cast<size_t>(types.GetSize()));
    for (const char* mask : {"*.pdf", "*.jpg", "*.txt"}) {
        const int index = types.Find(mask);
        ASSERT_GE(index, 0) << mask;
        const CBkFileType& type = types[index];
        EXPECT_EQ(type.mask, mask);
        EXPECT_FALSE(type.description.empty()) << mask;
        EXPECT_NE(type.description.back(), ' ') << mask;
        EXPECT_EQ(type.extraText, "");
        EXPECT_EQ(type.flags, 55);
        EXPECT_FALSE(snapshot->IconLocations[static_cast<size_t>(index)].empty()) << mask;
    }
    EXPECT_EQ(types[types.Find("*.pdf")].description, pdfComment);

    // Masks are "*." + a lower-case extension that starts with a letter, each once, in order.
    for (int i = 0; i < types.GetSize(); ++i) {
        const std::string& mask = types[i].mask;
        ASSERT_GT(mask.size(), 2u);
        EXPECT_EQ(mask.substr(0, 2), "*.");
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(mask[2]))) << mask;
        EXPECT_EQ(projects::LowerText(mask), mask);
        if (i > 0) {
            EXPECT_LT(types[i - 1].mask, mask);
        }
    }
    EXPECT_EQ(types.Find("*.7z"), -1);  // a digit follows the dot

    // A second load publishes an equal list and leaves the snapshot a reader holds as it was.
    const CBkFileTypeList first = types;
    CZkBkConfig::LoadRegisteredFileTypes();
    const auto reloaded = RegisteredFileTypes::Get();
    EXPECT_NE(reloaded, snapshot);
    EXPECT_EQ(reloaded->Types, first);
    EXPECT_EQ(reloaded->IconLocations, snapshot->IconLocations);
    EXPECT_EQ(types, first);

    std::string description;
    EXPECT_GE(types.FindByExtension("/home/ana/Scan.PDF", description), 0);
    EXPECT_EQ(description, pdfComment);
}
