// A warning for a person: on Windows a modal message box with an OK button and the warning
// icon; elsewhere the text and caption on the standard error stream. The call returns when
// the warning has been dismissed. Tests replace the sink to capture warnings.
#pragma once

namespace trel::platform {

using WarningSink = void (*)(const char* text, const char* caption);

void showWarning(const char* text, const char* caption);

// Replaces the sink for the whole process (null restores the platform's own) and returns the
// previous one (null when it was the platform's own). Thread-safe.
WarningSink setWarningSink(WarningSink sink);

}  // namespace trel::platform
