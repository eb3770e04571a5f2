/*
 * Loads a library by name, calls an export found in it, and follows the handle through a move and
 * a close. Failures are read from the return value first and then from GetError, whose text must
 * name the export or path that was asked for.
 */
#include <gtest/gtest.h>

#include "platform/core/SharedLibrary.h"

// The C library is always there to be loaded again; its exports stand in for any library's.
TEST(SharedLibrary, LoadsALibraryAndFindsItsExportsByName) {
    platform::SharedLibrary library;
    ASSERT_TRUE(library.Open("libc.so.6")) << library.GetError().Text();
    using Strlen = size_t (*)(const char*);
    auto strlenExport = reinterpret_cast<Strlen>(library.Symbol("strlen"));
    ASSERT_NE(strlenExport, nullptr);
    EXPECT_EQ(strlenExport("four"), 4u);

    EXPECT_EQ(library.Symbol("NoSuchExportAnywhere"), nullptr);
    EXPECT_NE(library.GetError().Text().find("NoSuchExportAnywhere"), std::string::npos) << library.GetError().Text();

    // Moving hands over the open library, so the source reports closed; after Close a lookup of a
    // name found earlier gives null.
    platform::SharedLibrary moved = std::move(library);
    EXPECT_FALSE(library.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    EXPECT_EQ(moved.Symbol("strlen"), nullptr);
}

TEST(SharedLibrary, AMissingLibrarySaysWhy) {
    platform::SharedLibrary library;
    EXPECT_FALSE(library.Open("/nonexistent/libNothing.so"));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_NE(library.GetError().Text().find("loading /nonexistent/libNothing.so: "), std::string::npos)
        << library.GetError().Text();
}
