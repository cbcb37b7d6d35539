#include "tool/RealismOptions.h"

#include "tool/NumberOptions.h"

namespace trel::tool {

void addRealismOptions(CLI::App& app, synth::PhotoRealism& realism) {
    app.add_option("--lighting", realism.lighting,
                   "uneven light: the darkest place keeps 1 - x of the light (0 to 0.9)")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 0.9));
    app.add_option("--blur", realism.blur, "Gaussian blur, its standard deviation in pixels")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 50.0));
    app.add_option("--noise", realism.noise,
                   "sensor noise, its standard deviation in grey levels of 255")
        ->capture_default_str()
        ->check(aNumber())
        ->check(CLI::Range(0.0, 100.0));
    app.add_option("--jpeg-quality", realism.jpegQuality,
                   "write JPEG of this quality (1 to 100) instead of PNG")
        ->check(aNumber())
        ->check(CLI::Range(1, 100));
}

}  // namespace trel::tool
