// The photo module: everything that decodes, draws or encodes pixels (OpenCV, gdk-pixbuf,
// librsvg, cairo) built into a shared module of its own, libtrel_photos.so beside the program,
// and opened on the first call that needs it. Those libraries take far longer to load than most
// commands take to run; a run that draws or decodes nothing never loads them.
//
// The rooms keep their own functions (extract::readPhotograph, render::writeSvgAsPng, ...):
// each calls through the table below, and the module's side of each is in the room's
// Pixels.h. Module and program come from one build; the table is plain C++ between them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "extract/Photograph.h"
#include "extract/Region.h"
#include "extract/Spots.h"
#include "model/Print.h"
#include "platform/SharedModule.h"
#include "render/Photograph.h"
#include "synth/SyntheticPhoto.h"

namespace trel::photos {

// The module's file name: looked for beside the program first (platform/SharedModule.h).
inline constexpr const char* kModuleFile = "libtrel_photos.so";
// The function of the module that returns its table.
inline constexpr const char* kEntrySymbol = "trel_photo_functions";
// Changed with every change of the table, so that a module of another build is refused.
inline constexpr int kTableVersion = 1;

struct Functions {
    int version = kTableVersion;
    std::optional<extract::GreyImage> (*decodeGrey)(std::string_view bytes);
    extract::SpotReport (*findSpots)(extract::GreyView image, const extract::Region& region,
                                     const extract::SpotOptions& options);
    render::PhotographRead (*linkedPhotograph)(const std::string& path,
                                               const std::string& fromFolder);
    render::PhotographRead (*embeddedPhotograph)(const std::string& path);
    std::optional<std::string> (*writeSvgAsPng)(const std::string& svg, const std::string& path);
    std::optional<std::string> (*writeSyntheticPhoto)(const std::string& path, const Print& print,
                                                      int width, int height, std::uint64_t seed,
                                                      const synth::PhotoRealism& realism);
};

using Loaded = platform::ModuleTable<Functions>;

// The module `file` opened and its table checked.
Loaded loadModule(const std::string& file);

// The photo module, loaded on the first call (from any thread); every later call returns the
// same, failure included.
const Loaded& photoModule();

// The photo module's functions; throws std::runtime_error with its error where it cannot be
// loaded. For callers whose input only the module could have made (decoded pixels).
const Functions& photoFunctions();

}  // namespace trel::photos
