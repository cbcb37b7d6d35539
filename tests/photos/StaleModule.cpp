// A photo module of another build: its table is of another version.
#include "photos/PhotoModule.h"

extern "C" __attribute__((visibility("default"))) const trel::photos::Functions*
trel_photo_functions() {
    static const trel::photos::Functions table{
        trel::photos::kTableVersion + 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &table;
}
