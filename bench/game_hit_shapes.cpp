// Cost of one tap test against a cookie outline, by number of polygons.
#include <benchmark/benchmark.h>

#include <cmath>

#include "foundation/Log.h"
#include "touch/CookieHitShapes.h"

namespace {

// n wedges of a disc of radius 136 outline units, as a scalloped cookie would be cut.
PlistValue wedges(int n) {
    PlistValue polygons = PlistValue::Array{};
    for (int i = 0; i < n; ++i) {
        // Wedge i spans the angles from a0 to a1; with n = 4 and i = 1 that is π/2 to π, a quarter
        // of the disc.
        double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        PlistValue points = PlistValue::Array{};
        points.append(PlistValue::Array{0.0, 0.0});
        points.append(PlistValue::Array{136 * std::cos(a1), 136 * std::sin(a1)});
        // Each triangle is listed centre, then the later angle, then the earlier one, so every
        // wedge winds clockwise in these coordinates.
        points.append(PlistValue::Array{136 * std::cos(a0), 136 * std::sin(a0)});
        PlistValue polygon = PlistValue::Dict{};
        polygon.set("points", points);
        polygons.append(polygon);
    }
    PlistValue root = PlistValue::Dict{};
    root.set("Cookie", polygons);
    return root;
}

void BM_TapTest(benchmark::State& state) {
    // Logging is swallowed while the shapes are built and tested; the sink in force before is put
    // back once the shapes are released.
    ns::LogSink previous = ns::setLogSink([](const std::string&) {});
    CookieHitShapes* shapes = new CookieHitShapes();
    shapes->setDeviceResolution(2);
    shapes->setBodyPosition(CGPointMake(165, 270));
    shapes->addChipmunkVerticesToWorld(1, wedges(static_cast<int>(state.range(0))));
    float x = 120;
    for (auto _ : state) {
        benchmark::DoNotOptimize(shapes->checkChipmunkVerticesWithLocation(CGPointMake(x, 250)));
        // The tap sweeps x from 120 to 220 one point per pass and then wraps back, so successive
        // tests land at different places across the body at (165, 270).
        x = x < 220 ? x + 1 : 120;
    }
    shapes->release();
    ns::setLogSink(previous);
}
BENCHMARK(BM_TapTest)->Arg(1)->Arg(16)->Arg(128)->Arg(999);

void BM_BuildOutline(benchmark::State& state) {
    PlistValue outline = wedges(static_cast<int>(state.range(0)));
    ns::LogSink previous = ns::setLogSink([](const std::string&) {});  // one line per build
    CookieHitShapes* shapes = new CookieHitShapes();
    shapes->setDeviceResolution(2);
    // Every pass adds the same outline under the same id 1.
    for (auto _ : state) benchmark::DoNotOptimize(shapes->addChipmunkVerticesToWorld(1, outline));
    shapes->release();
    ns::setLogSink(previous);
}
BENCHMARK(BM_BuildOutline)->Arg(16)->Arg(128);

}  // namespace
