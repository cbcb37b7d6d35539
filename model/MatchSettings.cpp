#include "model/MatchSettings.h"

namespace trel {

MatchSettings& MatchSettings::current() {
    // Constant-initialised and trivially destructible: no guard, no TLS destructor.
    static thread_local MatchSettings block;
    return block;
}

}  // namespace trel
