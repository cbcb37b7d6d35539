// There is no registry outside Windows: every key is missing.
#include "platform/Registry.h"

namespace trel::platform {

namespace {
class NoRegistry final : public Registry {
public:
    bool openLocalMachineKey(const char*, Key*) override { return false; }
    bool queryValue(Key, const char*, unsigned char*, std::uint32_t) override { return false; }
    void closeKey(Key) override {}
};
}  // namespace

Registry& systemRegistry() {
    static NoRegistry registry;
    return registry;
}

}  // namespace trel::platform
