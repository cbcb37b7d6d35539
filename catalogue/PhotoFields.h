// The fields a photograph itself records in its EXIF: when it was taken (DateTimeOriginal,
// with OffsetTimeOriginal where the camera wrote one) and where (the GPS position), read with
// Debian's libexiv2 (JPEG, PNG, TIFF and the camera raw formats), for encounters whose
// manifest leaves them empty. Safe on any thread (each call reads its own file).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "catalogue/EncounterFields.h"

namespace trel::catalogue {

struct PhotoFields {
    std::optional<EncounterDate> date;  // as the camera wrote it, such as 2024-05-01T10:00:00+02:00
    std::optional<double> latitude;     // decimal degrees, WGS84
    std::optional<double> longitude;
};

// What the photograph at `path` records; nothing for a file that cannot be read, is no image
// or carries no such tags, or whose values are out of range (a photograph is a hint, never a
// reason to refuse an import).
PhotoFields readPhotoFields(const std::string& path);

// Sets the empty date, and the position when both latitude and longitude are empty, of
// `fields` from `photo`. Returns how many fields it set (0 to 3).
std::size_t fillFromPhoto(EncounterFields& fields, const PhotoFields& photo);

}  // namespace trel::catalogue
