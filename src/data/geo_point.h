#pragma once

namespace zv {

// A point on the map: latitude and longitude in degrees.
struct GeoPoint {
    double lat = 0;
    double lng = 0;
    bool operator==(const GeoPoint&) const = default;
};

}  // namespace zv
