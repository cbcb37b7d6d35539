/*
 * Binds command-line options straight to the fields of the caller's MatchSettings, so parsing
 * itself fills the struct and no copying step follows. Each option's text must pass aNumber()
 * before it is converted and stored.
 */
#include "tool/SettingsOptions.h"

#include "tool/NumberOptions.h"

namespace trel::tool {

void addSettingsOptions(CLI::App& app, MatchSettings& s) {
    // capture_default_str() reads the field at this moment, so the caller must set its defaults
    // before this call; later changes would not show in the help. No range check is added, as any
    // number is a mode.
    app.add_option("--mode", s.mode,
                   "what a pair must agree in besides position: 0 nothing, 2 area, 3 area and "
                   "value, 1 (or any other) area, axis ratio and orientation")
        ->capture_default_str()
        ->check(aNumber());
    // With a factor of 0.01 and a longest anchor side of 100, the limit is 0.01 * 10000 = 100
    // squared, a distance of 10.
    app.add_option("--spread-factor", s.spreadFactor,
                   "pairing distance limit: squared distance below this times the longest "
                   "squared anchor side")
        ->capture_default_str()
        ->check(aNumber());
    app.add_option("--ratio-test-factor", s.ratioTestFactor,
                   "the nearest candidate must be this much nearer (squared) than the next")
        ->capture_default_str()
        ->check(aNumber());
    app.add_option("--min-area-ratio", s.minAreaRatio, "smallest area ratio of a pair")
        ->capture_default_str()
        ->check(aNumber());
    app.add_option("--max-angle-diff", s.maxAngleDiff,
                   "largest orientation difference of a pair, in degrees (mode 1)")
        ->capture_default_str()
        ->check(aNumber());
    app.add_option("--min-axis-ratio", s.minAxisRatio,
                   "smallest ratio of the two elements' axis ratios (mode 1)")
        ->capture_default_str()
        ->check(aNumber());
    app.add_option("--max-value-diff", s.maxValueDiff, "largest value difference (mode 3)")
        ->capture_default_str()
        ->check(aNumber());
}

}  // namespace trel::tool
