// The one symbol the photo module shows: its table, which the program checks before any call.
#include "extract/Pixels.h"
#include "photos/PhotoModule.h"
#include "render/Pixels.h"
#include "synth/Pixels.h"

extern "C" __attribute__((visibility("default"))) const trel::photos::Functions*
trel_photo_functions() {
    using namespace trel;
    static const photos::Functions table{
        photos::kTableVersion,
        &extract::pixels::decodeGrey,
        &extract::pixels::findSpots,
        &render::pixels::linkedPhotograph,
        &render::pixels::embeddedPhotograph,
        &render::pixels::writeSvgAsPng,
        &synth::pixels::writeSyntheticPhoto,
    };
    return &table;
}
