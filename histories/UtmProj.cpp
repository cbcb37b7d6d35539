#include <proj.h>

#include <cmath>
#include <memory>
#include <string_view>

#include "histories/UtmProj.h"

namespace trel::histories::proj {
namespace {

struct ContextDeleter {
    void operator()(PJ_CONTEXT* context) const { proj_context_destroy(context); }
};
struct TransformDeleter {
    void operator()(PJ* transform) const { proj_destroy(transform); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextDeleter>;
using Transform = std::unique_ptr<PJ, TransformDeleter>;

std::string projError(PJ_CONTEXT* context, std::string_view what) {
    const int error = proj_context_errno(context);
    const char* text = error != 0 ? proj_context_errno_string(context, error) : nullptr;
    return "PROJ: " + std::string(what) + (text != nullptr ? ": " + std::string(text) : "");
}

}  // namespace

catalogue::Result<std::vector<Metres>> projectToUtm(UtmZone zone,
                                                    std::span<const LatLon> positions) {
    const Context context{proj_context_create()};
    if (!context) return {std::nullopt, "PROJ: out of memory"};
    const std::string target = "EPSG:" + std::to_string(zone.epsg());
    const Transform declared{
        proj_create_crs_to_crs(context.get(), "EPSG:4326", target.c_str(), nullptr)};
    if (!declared)
        return {std::nullopt, projError(context.get(), "no transformation to " + target)};
    // EPSG:4326 declares latitude first; this makes the axis order longitude, latitude and
    // easting, northing whatever the database says.
    const Transform transform{proj_normalize_for_visualization(context.get(), declared.get())};
    if (!transform)
        return {std::nullopt, projError(context.get(), "no transformation to " + target)};

    std::vector<Metres> projected;
    projected.reserve(positions.size());
    for (const LatLon& position : positions) {
        const PJ_COORD out = proj_trans(transform.get(), PJ_FWD,
                                        proj_coord(position.longitude, position.latitude, 0, 0));
        if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y)) {
            return {std::nullopt,
                    projError(context.get(),
                              "cannot project latitude " + std::to_string(position.latitude) +
                                  ", longitude " + std::to_string(position.longitude) + " to " +
                                  zone.name())};
        }
        projected.push_back({out.xy.x, out.xy.y});
    }
    return {std::move(projected), ""};
}

}  // namespace trel::histories::proj
