// Helpers shared by the SPICE layer's tests.
#pragma once

#include "platform/spice/spice.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spicetest {

// The kernels as the build places them in the program folder.
inline std::string kernelDir() { return std::string(SKYVANE_BINARY_DIR) + "/bin/SPICE/"; }
inline std::string lsk() { return kernelDir() + "naif0012.tls.pc"; }
inline std::string pck() { return kernelDir() + "pck00010.tpc"; }
inline std::string bsp() { return kernelDir() + "skyvane.bsp"; }

// Set up errors as the program does: return, print nothing.
inline void quietErrors()
{
    char dev[] = "NULL", prt[] = "NONE", act[] = "RETURN";
    errdev_c("SET", 0, dev);
    errprt_c("SET", 0, prt);
    erract_c("SET", 0, act);
}

inline std::string longMessage()
{
    char msg[1841] = {};
    getmsg_c("LONG", sizeof msg, msg);
    return msg;
}

inline std::string shortMessage()
{
    char msg[64] = {};
    getmsg_c("SHORT", sizeof msg, msg);
    return msg;
}

// Fails the current test with the pending SPICE message, and clears it.
inline void expectNoFailure(const char* what)
{
    if (failed_c()) {
        ADD_FAILURE() << what << ": " << shortMessage() << " " << longMessage();
        reset_c();
    }
}

// Loads kernels for one test and unloads them again.
class Kernels {
public:
    explicit Kernels(std::vector<std::string> files) : files_(std::move(files))
    {
        quietErrors();
        reset_c();
        for (const std::string& f : files_) furnsh_c(f.c_str());
        expectNoFailure("loading kernels");
    }
    ~Kernels()
    {
        for (auto it = files_.rbegin(); it != files_.rend(); ++it) unload_c(it->c_str());
        reset_c();
    }
    Kernels(const Kernels&) = delete;
    Kernels& operator=(const Kernels&) = delete;

private:
    std::vector<std::string> files_;
};

inline std::vector<std::string> programKernels() { return {lsk(), bsp(), pck()}; }

}  // namespace spicetest
