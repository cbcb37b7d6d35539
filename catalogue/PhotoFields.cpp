#include "catalogue/PhotoFields.h"

#include <cmath>
#include <exception>
#include <memory>
#include <string_view>

// Exiv2 0.27 hands images out as std::auto_ptr, deprecated since C++11; it is taken over into
// a unique_ptr at once, here alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace trel::catalogue {
namespace {

std::unique_ptr<Exiv2::Image> openImage(const std::string& path) {
    return std::unique_ptr<Exiv2::Image>(Exiv2::ImageFactory::open(path).release());
}
#pragma GCC diagnostic pop

std::optional<std::string> tagText(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end()) return std::nullopt;
    std::string text = it->toString();
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return std::nullopt;
    return text;
}

// "2024:05:01 10:00:00" and "+02:00" as ISO 8601: "2024-05-01T10:00:00+02:00".
std::optional<EncounterDate> exifDate(const Exiv2::ExifData& exif) {
    const std::optional<std::string> taken = tagText(exif, "Exif.Photo.DateTimeOriginal");
    if (!taken || taken->size() != 19 || (*taken)[4] != ':' || (*taken)[7] != ':' ||
        (*taken)[10] != ' ') {
        return std::nullopt;
    }
    std::string iso = taken->substr(0, 4) + '-' + taken->substr(5, 2) + '-' + taken->substr(8, 2) +
                      'T' + taken->substr(11);
    if (const auto offset = tagText(exif, "Exif.Photo.OffsetTimeOriginal")) iso += *offset;
    EncounterFields parsed;
    if (!setFieldValue(parsed, Field::Date, iso).empty()) {
        // An offset the parser does not take: the local time alone, as written.
        if (!setFieldValue(parsed, Field::Date, iso.substr(0, 19)).empty()) return std::nullopt;
    }
    return parsed.date;
}

// Degrees, minutes and seconds as three rationals, signed by the reference (N/S, E/W).
std::optional<double> exifCoordinate(const Exiv2::ExifData& exif, const char* key,
                                     const char* refKey, char negative, double limit) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    const std::optional<std::string> ref = tagText(exif, refKey);
    if (it == exif.end() || !ref || it->count() != 3) return std::nullopt;
    double value = 0;
    double unit = 1;
    for (long i = 0; i < 3; ++i) {
        const Exiv2::Rational r = it->toRational(i);
        if (r.second == 0) return std::nullopt;
        value += static_cast<double>(r.first) / static_cast<double>(r.second) / unit;
        unit *= 60;
    }
    if (ref->front() == negative) value = -value;
    if (!std::isfinite(value) || std::fabs(value) > limit) return std::nullopt;
    return value;
}

}  // namespace

PhotoFields readPhotoFields(const std::string& path) {
    PhotoFields photo;
    try {
        const std::unique_ptr<Exiv2::Image> image = openImage(path);
        if (!image) return photo;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        if (exif.empty()) return photo;
        photo.date = exifDate(exif);
        photo.latitude = exifCoordinate(exif, "Exif.GPSInfo.GPSLatitude",
                                        "Exif.GPSInfo.GPSLatitudeRef", 'S', 90);
        photo.longitude = exifCoordinate(exif, "Exif.GPSInfo.GPSLongitude",
                                         "Exif.GPSInfo.GPSLongitudeRef", 'W', 180);
        if (!photo.latitude || !photo.longitude) photo.latitude = photo.longitude = std::nullopt;
    } catch (const std::exception&) {
        // Not an image Exiv2 reads, or unreadable: no fields from it.
    }
    return photo;
}

std::size_t fillFromPhoto(EncounterFields& fields, const PhotoFields& photo) {
    std::size_t filled = 0;
    if (!fields.date && photo.date) {
        fields.date = photo.date;
        ++filled;
    }
    if (!fields.latitude && !fields.longitude && photo.latitude && photo.longitude) {
        fields.latitude = photo.latitude;
        fields.longitude = photo.longitude;
        filled += 2;
    }
    return filled;
}

}  // namespace trel::catalogue
