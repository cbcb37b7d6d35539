// Ctrl-C during a long command: while an InterruptCatcher lives, the first SIGINT only sets a
// flag that the command polls, so that it can stop at a clean point, write what it has and
// exit with kExitInterrupted; a second SIGINT ends the process as usual. One at a time.
#pragma once

#include "tool/ExitStatus.h"

namespace trel::tool {

class InterruptCatcher {
public:
    InterruptCatcher();
    ~InterruptCatcher();  // puts the previous handling back
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // Returns true iff SIGINT arrived since this catcher was made. Safe on any thread.
    static bool interrupted();
};

}  // namespace trel::tool
