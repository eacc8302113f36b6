#pragma once
// Whole-file reads and writes of the generator.

#include <string>
#include <vector>

namespace refdata {

bool ReadBinaryFile(const std::string& path, std::vector<unsigned char>& bytes);
// The file's lines without their line ends (a CR before the LF is dropped too).
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);
// Writes through a temporary file renamed into place, so a reader never sees
// half a file and an interrupted run leaves the old one.
bool WriteFileAtomically(const std::string& path, const std::string& contents);

} // namespace refdata
