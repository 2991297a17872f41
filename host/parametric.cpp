// Parametric parameters: their curves of control points, how a curve is evaluated, and the suite
// plug-ins read and edit them through. Curves do not animate on this host.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "host/host_objects.h"

namespace tamsolen::host::detail {

// Evaluates curves of control points and lets plug-ins read and edit them through the parametric
// suite. Evaluation expects points sorted by position, so the calls that move or insert a point
// sort the curve again. Suite calls go through curve_of, which checks the handle and index and
// returns the live curve, so edits happen in place. Each successful edit ends in changed, which
// reports it at the effect's current time. Outside its points a curve holds its end values, and a
// curve without points evaluates to 0.
double evaluate_curve(const std::vector<std::pair<double, double>>& points, double position) {
    const std::size_t n = points.size();
    if (n == 0) return 0.0;
    if (n == 1 || position <= points.front().first) return points.front().second;
    if (position >= points.back().first) return points.back().second;

    // Monotone cubic Hermite: each slope the harmonic mean of its neighbouring secants, flat where the
    // curve turns, so that it passes every point without overshooting between them.
    auto secant = [&](std::size_t i) {
        const double dx = points[i + 1].first - points[i].first;
        return dx > 0 ? (points[i + 1].second - points[i].second) / dx : 0.0;
    };
    auto slope = [&](std::size_t i) {
        // An end point has one neighbouring piece, so it takes that piece's slope. With only two
        // points both slopes equal the secant and the curve is a straight line.
        if (i == 0) return secant(0);
        if (i == n - 1) return secant(n - 2);
        const double a = secant(i - 1);
        const double b = secant(i);
        // Secants of opposite sign, or a flat one, mean a turn or a level stretch. Returning here
        // also keeps a + b below from being zero.
        if (a * b <= 0) return 0.0;
        return 2 * a * b / (a + b);  // the harmonic mean keeps each piece monotone
    };
    // Finds the piece holding the position; the limit on i keeps points[i + 1] valid.
    std::size_t i = 0;
    while (i + 2 < n && position >= points[i + 1].first) ++i;
    const double x0 = points[i].first;
    const double x1 = points[i + 1].first;
    const double h = x1 - x0;
    // Keeps the division below from meeting a piece of no width.
    if (h <= 0) return points[i + 1].second;
    const double t = (position - x0) / h;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double y0 = points[i].second;
    const double y1 = points[i + 1].second;
    // The points (0,0), (1,1), (2,4) have secants 1 and 3, so the middle slope is 2*1*3/4 = 1.5.
    // At position 0.5, t is 0.5 and the terms are 0 + 0.125 + 0.5 - 0.1875 = 0.4375.
    return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * slope(i) + (-2 * t3 + 3 * t2) * y1 +
           (t3 - t2) * h * slope(i + 1);
}

namespace {

// The curve a call names, or null for a bad handle or index.
std::vector<std::pair<double, double>>* curve_of(OfxParamHandle handle, int index, OfxStatus& status) {
    Param* p = param_from(handle);
    if (!p || !p->is_parametric) {
        status = kOfxStatErrBadHandle;
        return nullptr;
    }
    auto& curves = curves_of(*p);
    if (index < 0 || index >= int(curves.size())) {
        status = kOfxStatErrBadIndex;
        return nullptr;
    }
    status = kOfxStatOK;
    return &curves[static_cast<std::size_t>(index)];
}

// A stable sort, so points sharing a position keep their order.
void sort_points(std::vector<std::pair<double, double>>& points) {
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void changed(OfxParamHandle handle) {
    // The handle is not checked again: callers get here only after curve_of has accepted it.
    Param* p = param_from(handle);
    plugin_changed(*p, p->effect->time);
}

OfxStatus get_value(OfxParamHandle handle, int curve, OfxTime, double position, double* value) {
    OfxStatus status = kOfxStatOK;
    auto* points = curve_of(handle, curve, status);
    if (!points) return status;
    if (!value) return kOfxStatErrBadHandle;
    *value = evaluate_curve(*points, position);
    return kOfxStatOK;
}

OfxStatus get_count(OfxParamHandle handle, int curve, double, int* count) {
    OfxStatus status = kOfxStatOK;
    auto* points = curve_of(handle, curve, status);
    if (!points) return status;
    if (!count) return kOfxStatErrBadHandle;
    *count = int(points->size());
    return kOfxStatOK;
}

OfxStatus get_nth(OfxParamHandle handle, int curve, double, int nth, double* key, double* value) {
    OfxStatus status = kOfxStatOK;
    auto* points = curve_of(handle, curve, status);
    if (!points) return status;
    if (!key || !value) return kOfxStatErrBadHandle;
    if (nth < 0 || nth >= int(points->size())) return kOfxStatErrBadIndex;
    *key = (*points)[static_cast<std::size_t>(nth)].first;
    *value = (*points)[static_cast<std::size_t>(nth)].second;
    return kOfxStatOK;
}

OfxStatus set_nth(OfxParamHandle handle, int curve, double, int nth, double key, double value, bool) {
    OfxStatus status = kOfxStatOK;
    auto* points = curve_of(handle, curve, status);
    if (!points) return status;
    if (nth < 0 || nth >= int(points->size())) return kOfxStatErrBadIndex;
    // A NaN position would break the ordering the sort relies on, so nothing is changed unless
    // both numbers are finite.
    if (!std::isfinite(key) || !std::isfinite(value)) return kOfxStatErrValue;
    (*points)[static_cast<std::size_t>(nth)] = {key, value};
    // The point may end up at another index: with positions 0, 0.5 and 1, moving point 0 to 0.7
    // makes it point 1.
    sort_points(*points);
    changed(handle);
    return kOfxStatOK;
}

OfxStatus add_point(OfxParamHandle handle, int curve, double, double key, double value, bool) {
    OfxStatus status = kOfxStatOK;
    auto* points = curve_of(handle, curve, status);
    if (!points) return status;
    if (!std::isfinite(key) || !std::isfinite(value)) return kOfxStatErrValue;
    // A point at a position the curve already has replaces it.
    auto same = std::find_if(points->begin(), points->end(), [&](const auto& p) { return p.first == key; });
    if (same != points->end()) {
        // The position is unchanged, so the order still holds and no sort is needed.
        same->second = value;
    } else {
        points->push_back({key, value});
        sort_points(*points);
    }
    changed(handle);
    return kOfxStatOK;
}

OfxStatus delete_point(OfxParamHandle handle, int curve, int nth) {
    OfxStatus status = kOfxStatOK;
    auto* points = curve_of(handle, curve, status);
    if (!points) return status;
    if (nth < 0 || nth >= int(points->size())) return kOfxStatErrBadIndex;
    // Later points move down by one, so a plug-in deleting several by index should work from the
    // last to the first.
    points->erase(points->begin() + nth);
    changed(handle);
    return kOfxStatOK;
}

OfxStatus delete_all(OfxParamHandle handle, int curve) {
    OfxStatus status = kOfxStatOK;
    auto* points = curve_of(handle, curve, status);
    if (!points) return status;
    // The curve itself stays and keeps its index; only its points go.
    points->clear();
    changed(handle);
    return kOfxStatOK;
}

// Filled by position, so the order must follow the members of the suite's struct.
const OfxParametricParameterSuiteV1 kParametricSuite = {
    get_value, get_count, get_nth, set_nth, add_point, delete_point, delete_all,
};

}  // namespace

const OfxParametricParameterSuiteV1* parametric_suite() {
    return &kParametricSuite;
}

}  // namespace tamsolen::host::detail
