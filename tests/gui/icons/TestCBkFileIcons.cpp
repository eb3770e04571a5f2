/*
 * Checks which image index a file name is given and what the image list holds behind that index.
 * The built-in pictures fill the first indexes, so a result equal to or above their count means an
 * image was added for the file or its type, and a lower one means a built-in fallback. A lookup
 * needs SetImageList first and then Create, which fills the list at 16 or 32 pixels. The last test
 * works on the icon cache alone, with no image list involved.
 */
#include "gui/icons/CBkFileIcons.h"

#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

#include "gui/icons/BuiltInFileIcons.h"
#include "gui/icons/CBkImageList.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/filetypes/RegisteredFileTypes.h"
#include "tests/support/TempDir.h"

using testsupport::TempDir;

namespace {

// Icons need a GUI application; the tests run on the offscreen platform.
void EnsureGuiApplication() {
    if (QCoreApplication::instance())
        return;
    // QGuiApplication keeps references to argc and argv, so they are static and outlast this call.
    static int argc = 1;
    static char name[] = "tests_projects";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives as long as the test program
}

// A picture file: a 24-pixel red square in PNG form.
std::string WritePicture(const TempDir& dir, const std::string& name) {
    // The picture is one solid colour, so a single pixel sampled after scaling is enough to
    // recognise it.
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const std::string path = dir / name;
    // PNG is named outright, so the data is PNG even when the file is called first.ico. EXPECT is
    // used because ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

class FileIconsTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, with the application made before the file
    // types are loaded.
    static void SetUpTestSuite() {
        EnsureGuiApplication();
        CZkBkConfig::LoadRegisteredFileTypes();
    }
};

}  // namespace

TEST_F(FileIconsTest, BuiltInPicturesComeFirst) {
    CBkFileIcons icons;
    EXPECT_EQ(icons.GetIconIndex("a.txt"), -1);  // no image list yet
    CBkImageList list;
    icons.SetImageList(&list);
    icons.Create(false);
    EXPECT_EQ(list.GetExtent(), 16);
    ASSERT_EQ(list.GetImageCount(), gui::kBuiltInFileIconCount);
    for (int i = 0; i < gui::kBuiltInFileIconCount; ++i) {
        EXPECT_FALSE(list.GetIcon(i).isNull()) << i;
        EXPECT_FALSE(gui::GetBuiltInFileIcon(static_cast<gui::BuiltInFileIcon>(i), 32).isNull()) << i;
    }
    // Creating again at the other size refills the list instead of appending, so the count stays
    // the same.
    icons.Create(true);
    EXPECT_EQ(list.GetExtent(), 32);
    EXPECT_EQ(list.GetImageCount(), gui::kBuiltInFileIconCount);
    // The list is declared after the icons and so destroyed before them; the pointer is dropped
    // while the list still exists.
    icons.SetImageList(nullptr);
    EXPECT_EQ(icons.GetIconIndex("a.txt"), -1);
}

TEST_F(FileIconsTest, IconFilesAndProgramsShowTheirOwnIcon) {
    TempDir dir;
    CBkImageList list;
    CBkFileIcons icons;
    icons.SetImageList(&list);
    icons.Create(false);
    const std::string first = WritePicture(dir, "first.ico");
    const std::string second = WritePicture(dir, "Second.ICO");
    const int index = icons.GetIconIndex(first);
    EXPECT_EQ(index, gui::kBuiltInFileIconCount);
    EXPECT_EQ(icons.GetIconIndex(first), index);  // no second image for the same file
    EXPECT_EQ(list.GetImageCount(), gui::kBuiltInFileIconCount + 1);
    EXPECT_EQ(icons.GetIconIndex(second), index + 1);
    EXPECT_EQ(list.GetIcon(index).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));

    const std::string broken = dir.WriteFile("broken.ico", "not a picture");
    const std::string program = dir.WriteFile("setup.exe", "MZ without icons");
    // An icon file that cannot be read falls back to the blank document, a program without icons
    // to the application window. Neither adds an image, so the final count is only two above the
    // built-in ones.
    EXPECT_EQ(icons.GetIconIndex(broken), static_cast<int>(gui::BuiltInFileIcon::BlankDocument));
    EXPECT_EQ(icons.GetIconIndex(program), static_cast<int>(gui::BuiltInFileIcon::ApplicationWindow));
    EXPECT_EQ(icons.GetIconIndex(dir / "missing.exe"), static_cast<int>(gui::BuiltInFileIcon::ApplicationWindow));
    EXPECT_EQ(list.GetImageCount(), gui::kBuiltInFileIconCount + 2);
}

TEST_F(FileIconsTest, RegisteredTypesShareOneImagePerType) {
    CBkImageList list;
    CBkFileIcons icons;
    icons.SetImageList(&list);
    icons.Create(false);
    const int pdf = icons.GetIconIndex("/home/ana/report.pdf");
    const int count = list.GetImageCount();
    // Folder, base name and letter case all differ, yet the index is the same: only the extension
    // counts here.
    EXPECT_EQ(icons.GetIconIndex("Other.PDF"), pdf);
    EXPECT_EQ(list.GetImageCount(), count);
    // The theme installed with the program has a picture for documents and images.
    EXPECT_GE(pdf, gui::kBuiltInFileIconCount);
    EXPECT_GE(icons.GetIconIndex("photo.jpg"), gui::kBuiltInFileIconCount);
    EXPECT_EQ(icons.GetIconIndex("a.unregistered-type"), static_cast<int>(gui::BuiltInFileIcon::BlankDocument));
    EXPECT_EQ(icons.GetIconIndex("Makefile"), static_cast<int>(gui::BuiltInFileIcon::BlankDocument));
}

TEST_F(FileIconsTest, IconCacheKeepsBothSizesAndNeverReusesIndexes) {
    TempDir dir;
    CBkIconCache cache;
    // The part after the last comma is the icon number; the earlier commas belong to the file
    // name.
    const int picture = cache.Add(WritePicture(dir, "p,with,commas.png") + ",0");
    // The first name is in no theme, so the icon has to come from the second.
    const int themed = cache.Add("no-such-icon-name,text-x-generic");
    EXPECT_EQ(cache.IndexOf(dir / "p,with,commas.png,0"), picture);
    EXPECT_EQ(cache.IndexOf("other"), -1);
    EXPECT_FALSE(cache.GetIcon(picture, false).isNull());
    EXPECT_FALSE(cache.GetIcon(picture, true).isNull());
    // value(0) gives an invalid size when the icon has none, so an empty icon fails the comparison
    // instead of crashing.
    EXPECT_EQ(cache.GetIcon(picture, true).availableSizes().value(0), QSize(32, 32));
    EXPECT_EQ(cache.GetIcon(picture, false).availableSizes().value(0), QSize(16, 16));
    EXPECT_FALSE(cache.GetIcon(themed, false).isNull());
    EXPECT_TRUE(cache.GetIcon(99, false).isNull());
    cache.RemoveAll();
    EXPECT_TRUE(cache.GetIcon(picture, false).isNull());
    // The two icons added above took 0 and 1. Numbering goes on at 2 after RemoveAll, so an old
    // index can never show a newer icon.
    EXPECT_EQ(cache.Add("again"), 2);
}
