// What a command of the shell prints on its standard output, whole (a plain client's timing, a
// baseline's figures): empty when it could not be started.
#pragma once

#include <cstdio>
#include <string>

namespace bench {

inline std::string RunText(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

} // namespace bench
