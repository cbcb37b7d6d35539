// The name of the person running this process, for records of who changed what: the login
// name on POSIX systems, the user name on Windows.
#pragma once

#include <string>

namespace trel::platform {

// The login name, or "unknown" when the system gives none.
std::string loginName();

}  // namespace trel::platform
