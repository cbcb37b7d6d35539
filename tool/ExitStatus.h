// The statuses trel-compare ends with, so that a script or a scheduler can tell a run that did
// all it was asked from one that did part of it and one that did nothing. Each run that does
// not end with kExitSuccess says why on standard error.
#pragma once

namespace trel::tool {

inline constexpr int kExitSuccess = 0;
// Done, but not all of it: some input was unusable and left out, some comparison timed out, some
// probe, candidate or photograph was not found (each reported; the rest is in the output); or
// the run stopped on an unexpected failure, such as running out of memory.
inline constexpr int kExitIncomplete = 1;
// A bad command line or an input file that cannot be used; nothing was done.
inline constexpr int kExitBadInput = 2;
// The shell's status for a command that SIGINT ended (128 + 2).
inline constexpr int kExitInterrupted = 130;
// The status of a run whose output pipe lost its reader, as if SIGPIPE had ended it (128 + 13).
inline constexpr int kExitBrokenPipe = 141;

}  // namespace trel::tool
