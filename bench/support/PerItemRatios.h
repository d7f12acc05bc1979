#pragma once
// The console table, then for every benchmark that counts items the cost of an
// item at each size against its cost at the smallest size (1.00x: flat; growth
// is the walk falling out of the caches). Medians are used when repetitions
// give them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace bench {

class PerItemRatios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool median = r.aggregate_name == "median";
            if (!median && !r.aggregate_name.empty()) continue;
            auto rate = r.counters.find("items_per_second");
            if (rate == r.counters.end() || double(rate->second) <= 0) continue;
            Entry& e = families_[r.run_name.function_name][sizeOf(r.run_name.args)];
            if (median || !e.median) e = Entry{1e9 / double(rate->second), median, r.run_name.args};
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const auto& [name, sizes] : families_) {
            if (sizes.size() < 2) continue;
            if (!header) {
                std::printf("\nper-item cost against the smallest size (ns per item)\n");
                header = true;
            }
            const Entry& base = sizes.begin()->second;
            std::printf("  %-36s %s %.2f ns", name.c_str(), base.args.c_str(), base.ns);
            for (auto it = std::next(sizes.begin()); it != sizes.end(); ++it)
                std::printf("   %s %.2fx", it->second.args.c_str(), it->second.ns / base.ns);
            std::printf("\n");
        }
        std::fflush(stdout);
    }

private:
    struct Entry {
        double ns = 0;
        bool median = false;
        std::string args;
    };
    // "targets:1000" -> 1000
    static long sizeOf(const std::string& args) {
        size_t colon = args.find(':');
        return std::strtol(args.c_str() + (colon == std::string::npos ? 0 : colon + 1), nullptr, 10);
    }
    std::map<std::string, std::map<long, Entry>> families_;
};

inline int runWithPerItemRatios(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PerItemRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
