/*
 * Checks that UnitNameOf keeps only the text after the last separator, for Unix, relative and
 * Windows paths, a bare name and the empty string.
 */
#include "unit_name.h"

#include <gtest/gtest.h>

namespace {

TEST(UnitName, IsTheFileNameWithoutItsFolders) {
    const struct {
        const char* path;
        const char* unit;
    } cases[] = {
        {"/home/builder/serplow/core/news.cpp", "news.cpp"},
        {"./core/news.cpp", "news.cpp"},
        {"build/windows/headers/core/core/news.h", "news.h"},
        {"C:\\src\\serplow\\ui\\main_form.cpp", "main_form.cpp"},
        {"/usr/share/mingw-w64/include/psdk_inc/intrin-impl.h", "intrin-impl.h"},
        {"main_win.cpp", "main_win.cpp"},
        {"", ""},
    };
    // Each failure prints its path, so the failing case can be told apart.
    for (const auto& c : cases) EXPECT_EQ(debugdata::UnitNameOf(c.path), c.unit) << c.path;
}

}  // namespace
