/*
 * Reads files whole, as bytes or as lines, and replaces files by way of a ".part" neighbour; each
 * function reports failure through its bool result alone.
 */
#include "tools/refdata/Files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace refdata {

bool ReadBinaryFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    lines.clear();
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    // Running into the end of the file sets only eofbit and failbit, so badbit alone tells a real
    // read error.
    return !in.bad();
}

bool WriteFileAtomically(const std::string& path, const std::string& contents)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    // The stream is closed by now, so its data has left the buffer; a successful rename also
    // clears an error left by create_directories.
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace refdata
