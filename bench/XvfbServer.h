#pragma once
// A virtual X server of a given size for a bench (one screen, one monitor), started as
// XServerProcess says.

#include <chrono>
#include <filesystem>
#include <string>

#include "bench/XServerProcess.h"

namespace bench {

class XvfbServer : public XServerProcess {
public:
    // Starts the server with its files in dir; Error() says why when it did not come up.
    XvfbServer(const std::filesystem::path& dir, int nWidth, int nHeight)
        : XServerProcess(dir, "Xvfb",
                         {"-nolisten", "tcp", "-screen", "0",
                          std::to_string(nWidth) + "x" + std::to_string(nHeight) + "x24"},
                         "xvfb.log", std::chrono::seconds(15)) {}
};

}  // namespace bench
