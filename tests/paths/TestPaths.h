#pragma once
// Where the tests find the sources, their data and the build folder. Kept out
// of the compile command lines so that no object but one carries a folder's
// absolute path (which would defeat the compiler cache for a clone elsewhere).

namespace skyvane_test {
const char* SourceDir();
const char* TestDataDir();
const char* BinaryDir();
} // namespace skyvane_test

#define SKYVANE_SOURCE_DIR (::skyvane_test::SourceDir())
#define SKYVANE_TEST_DATA_DIR (::skyvane_test::TestDataDir())
#define SKYVANE_BINARY_DIR (::skyvane_test::BinaryDir())
