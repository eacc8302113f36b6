// The application tests run inside one QApplication on the offscreen platform.
// Movies are written by the build's own movie module, loaded on first use, so
// that a test that records nothing does not load FFmpeg and the libraries it
// pulls in (most of a test process's start-up otherwise).

#include "TestPaths.h"
#include "ui/video/MovieModule.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class BuiltMovieModule final : public MovieModule {
public:
    std::unique_ptr<MovieFileWriter> CreateWriter(const std::string& path) const override
    {
        return Module().CreateWriter(path);
    }
    bool CodecAvailable(const AviCodecEntry& entry) const override { return Module().CodecAvailable(entry); }
    std::string CodecLongName(const AviCodecEntry& entry) const override { return Module().CodecLongName(entry); }

private:
    static const MovieModule& Module()
    {
        static const MovieModule* const module = [] {
            const std::string path = std::string(SKYVANE_BINARY_DIR) + "/bin/" + movie_module::kModuleFile;
            std::string reason;
            const MovieModule* loaded = movie_module::Load(path, &reason);
            if (!loaded) {
                std::fprintf(stderr, "the movie module %s did not load: %s\n", path.c_str(), reason.c_str());
                std::abort();
            }
            return loaded;
        }();
        return *module;
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    static const BuiltMovieModule movies;
    movie_module::UseLinked(&movies);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
