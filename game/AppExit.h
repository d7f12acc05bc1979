#pragma once
// How the game's process ends once its run is over.
//
// By then the run has written what must last (saves finished, user defaults
// synchronized, the sound engine stopped, the window closed). What is left
// for the exit handlers is freeing memory, joining idle worker threads and
// unloading the GL driver, which the kernel does faster at once; the log
// file and standard streams are flushed first. Under the sanitizers the
// process exits normally: their leak check runs at exit.
#include <unistd.h>

#include <cstdio>

#include "foundation/LogLevels.h"
#include "foundation/Sanitizers.h"

namespace AppExit {

constexpr bool kSkipsTeardown = !ZC_SANITIZER_CHECKS_AT_EXIT;

// Ends the process with the status, or answers it for main to return where
// the normal exit must run.
inline int end(int status) {
    ns::setLogFile("");  // closes the file: its last lines are written
    std::fflush(nullptr);
    if (kSkipsTeardown) _exit(status);
    return status;
}

}  // namespace AppExit
