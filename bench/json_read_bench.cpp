// Reading throughput of the envelope reader against common JSON libraries on
// the same bytes: a list of 1,000 audit entries (read into a document and
// converted to records) and a generated 1 MB mixed document (read into a
// document). Prints MB/s per run and, at the end, our throughput as a ratio
// of each, what reading into an owned json::Value and merely copying one
// cost, and the trees' sizes against the text's.
//
// The allocator's state changes the figures: glibc keeps freed memory for
// the next parse or gives it back, depending on thresholds that grow with
// what ran before. So the benchmark fixes both states: it runs with the
// thresholds raised as far as they go (freed memory kept), then runs each
// benchmark again in a process of its own with
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=0 (freed memory given back at
// once, every large block a fresh mapping), and prints both columns side by
// side with the page faults per read, which is where the two differ.
// ORVAN_JSON_BENCH_TRIMMED=1 marks those second runs; set it yourself to run
// only that state.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <simdjson.h>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/records/convert_data.hpp"
#include "api/records/envelope.hpp"
#include "api/records/kernel_records.hpp"

namespace {

using namespace orvan::api;

std::string audit_envelope() {
    std::string out = R"({"code":0,"message":"ok","data":[)";
    for (int i = 0; i < 1000; ++i) {
        if (i) out += ',';
        out += fmt::format(
            R"({{"id":"a-{:06}","kind":"gate.decision","subject":"用户/设备 {}","payload":{{"action":"打开文件",)"
            R"("path":"C:\\Users\\demo\\file_{}.txt","score":0.{},"tags":["审计","kernel"],"n":{}}},)"
            R"("device_id":"dev-{}","blocked":{},"at_ms":{}}})",
            i, i, i, 100 + i % 900, i * 7, i % 13, i % 5 == 0 ? "true" : "false", 1718000000000LL + i);
    }
    out += "]}";
    return out;
}

std::string mixed_envelope() {
    std::string out = R"({"code":0,"message":"","data":[)";
    for (int i = 0; out.size() < 1'000'000; ++i) {
        if (i) out += ',';
        out += fmt::format(
            R"({{"zid":{},"name":"名字 {} — 中文说明文本，包含一些较长的内容。","delta":-{},"ratio":{}.{}e-{},)"
            R"("text":"line {}\nwith \"escapes\", a tab\t and \u4e2d\u6587 \u00e9 \ud83d\ude00",)"
            R"("nested":{{"z":[1,2,{{"deep":[true,false,null,{}]}}],"a":"x","empty":{{}},"list":[]}},)"
            R"("big":18446744073709551615,"min":-9223372036854775808,"huge":1.5e300,"small":-2.5E-7}})",
            i, i, i + 1, i % 97, i % 1000, i % 20, i, i);
    }
    out += "]}";
    return out;
}

const std::string& audit_text() {
    static const std::string text = audit_envelope();
    return text;
}

const std::string& mixed_text() {
    static const std::string text = mixed_envelope();
    return text;
}

// Minor page faults of this process so far.
long minor_faults() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Counts the page faults of a benchmark's loop; set() then records them per
// read beside the throughput.
class Figures {
public:
    explicit Figures(const std::string& text) : text_(text) {}
    void set(benchmark::State& state) const {
        const auto reads = static_cast<std::int64_t>(state.iterations());
        state.SetBytesProcessed(reads * static_cast<std::int64_t>(text_.size()));
        state.counters["faults"] = benchmark::Counter(static_cast<double>(minor_faults() - faults_before_),
                                                      benchmark::Counter::kAvgIterations);
    }

private:
    const std::string& text_;
    long faults_before_ = minor_faults();
};

void Orvan_AuditEntries(benchmark::State& state) {
    const auto& text = audit_text();
    const Figures figures(text);
    for (auto _ : state) {
        auto wrap = read_document_envelope(text);
        auto entries = convert_data<std::vector<AuditEntry>>(wrap->data->root());
        if (!entries || entries->size() != 1000) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(entries);
    }
    figures.set(state);
}

void Orvan_Mixed(benchmark::State& state) {
    const auto& text = mixed_text();
    const Figures figures(text);
    for (auto _ : state) {
        auto wrap = read_document_envelope(text);
        if (!wrap) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(wrap);
    }
    figures.set(state);
}

// The reading alone, without the conversion to records.
void OrvanDocumentOnly_AuditEntries(benchmark::State& state) {
    const auto& text = audit_text();
    const Figures figures(text);
    for (auto _ : state) {
        auto wrap = read_document_envelope(text);
        if (!wrap) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(wrap);
    }
    figures.set(state);
}

// The owned tree (json::Value) that tests and request bodies build: read
// into a document, then copied out of it.
void OwnedValue_Mixed(benchmark::State& state) {
    const auto& text = mixed_text();
    const Figures figures(text);
    for (auto _ : state) {
        auto wrap = read_envelope(text);
        if (!wrap) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(wrap);
    }
    figures.set(state);
}

// Not a reader: copying and freeing the owned tree of the mixed document,
// the cost of json::Value's own containers without any reading.
void TreeCopyOnly_Mixed(benchmark::State& state) {
    const auto& text = mixed_text();
    const auto wrap = read_envelope(text);
    const Figures figures(text);
    for (auto _ : state) {
        json::Value copy = *wrap->data;
        benchmark::DoNotOptimize(copy);
    }
    figures.set(state);
}

void Nlohmann(benchmark::State& state, const std::string& text) {
    const Figures figures(text);
    for (auto _ : state) {
        auto document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    figures.set(state);
}

void RapidJson(benchmark::State& state, const std::string& text) {
    const Figures figures(text);
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        if (document.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document);
    }
    figures.set(state);
}

void Simdjson(benchmark::State& state, const std::string& text) {
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(text);
    const Figures figures(text);
    for (auto _ : state) {
        auto document = parser.parse(padded);
        if (document.error()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document);
    }
    figures.set(state);
}

void Nlohmann_AuditEntries(benchmark::State& state) { Nlohmann(state, audit_text()); }
void Nlohmann_Mixed(benchmark::State& state) { Nlohmann(state, mixed_text()); }
void RapidJson_AuditEntries(benchmark::State& state) { RapidJson(state, audit_text()); }
void RapidJson_Mixed(benchmark::State& state) { RapidJson(state, mixed_text()); }
void Simdjson_AuditEntries(benchmark::State& state) { Simdjson(state, audit_text()); }
void Simdjson_Mixed(benchmark::State& state) { Simdjson(state, mixed_text()); }

BENCHMARK(Orvan_AuditEntries);
BENCHMARK(OrvanDocumentOnly_AuditEntries);
BENCHMARK(Nlohmann_AuditEntries);
BENCHMARK(RapidJson_AuditEntries);
BENCHMARK(Simdjson_AuditEntries);
BENCHMARK(Orvan_Mixed);
BENCHMARK(Nlohmann_Mixed);
BENCHMARK(RapidJson_Mixed);
BENCHMARK(Simdjson_Mixed);
BENCHMARK(OwnedValue_Mixed);
BENCHMARK(TreeCopyOnly_Mixed);

// Keeps each benchmark's throughput and page faults per read (the medians
// when repeated) so that main can print the ratios; in the trimmed run it
// prints nothing itself.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(bool quiet) : quiet_(quiet) {}
    bool ReportContext(const Context& context) override { return quiet_ || ConsoleReporter::ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") continue;
            const std::string& name = run.run_name.function_name;
            if (aggregate || !medians.contains(name)) {
                throughput[name] = it->second.value;
                if (const auto count = run.counters.find("faults"); count != run.counters.end()) {
                    faults[name] = count->second.value;
                }
            }
            if (aggregate) medians.insert(name);
        }
        if (!quiet_) ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> throughput;
    std::map<std::string, double> faults;  // per read
    std::set<std::string> medians;

private:
    bool quiet_;
};

constexpr const char* kTrimmedMark = "ORVAN_JSON_BENCH_TRIMMED";

// Heap bytes in use, mapped blocks included.
std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Each tree's bytes against the text's, for the mixed and the audit documents.
void print_tree_sizes() {
    for (const auto& [name, text] : {std::pair<const char*, const std::string*>{"mixed", &mixed_text()},
                                     std::pair<const char*, const std::string*>{"audit", &audit_text()}}) {
        const double size = static_cast<double>(text->size());
        const auto wrap = read_document_envelope(*text);
        const auto& document = *wrap->data;
        rapidjson::Document rapid;
        rapid.Parse(text->data(), text->size());
        const std::size_t before = heap_in_use();
        const auto owned = read_envelope(*text);
        const std::size_t owned_bytes = heap_in_use() - before;
        std::printf("%s tree / text: ours %.2fx (%.2fx with the chunks' unused ends), RapidJSON %.2fx, "
                    "owned json::Value %.2fx\n",
                    name, static_cast<double>(document.used_bytes()) / size,
                    static_cast<double>(document.reserved_bytes()) / size,
                    static_cast<double>(rapid.GetAllocator().Size()) / size, static_cast<double>(owned_bytes) / size);
        benchmark::DoNotOptimize(owned);
    }
}

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out.push_back(c);
        }
    }
    out.push_back('\'');
    return out;
}

// Throughputs and page faults per read by benchmark, from the trimmed run.
struct TrimmedFigures {
    std::map<std::string, double> throughput;
    std::map<std::string, double> faults;
};

// Runs this program again with trimming on, once for each benchmark so that
// none finds the heap as an earlier one left it, and reads the figures back.
TrimmedFigures run_trimmed(int argc, char** argv, const std::map<std::string, double>& benchmarks) {
    TrimmedFigures figures;
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return figures;
    std::string command = std::string("GLIBC_TUNABLES=glibc.malloc.trim_threshold=0 ") + kTrimmedMark + "=1 " +
                          shell_quoted(std::string(self, static_cast<std::size_t>(length)));
    for (int i = 1; i < argc; ++i) command += " " + shell_quoted(argv[i]);
    for (const auto& benchmark : benchmarks) {
        // The last filter given is the one that holds.
        FILE* child = popen((command + " " + shell_quoted("--benchmark_filter=^" + benchmark.first + "$")).c_str(), "r");
        if (!child) return figures;
        char line[512];
        while (std::fgets(line, sizeof line, child)) {
            char name[256];
            double value = 0;
            if (std::sscanf(line, "@throughput %255s %lf", name, &value) == 2) figures.throughput[name] = value;
            if (std::sscanf(line, "@faults %255s %lf", name, &value) == 2) figures.faults[name] = value;
        }
        pclose(child);
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    // The flags as given, for the trimmed run.
    std::vector<char*> given(argv, argv + argc);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const bool trimmed_run = std::getenv(kTrimmedMark) != nullptr;
    RatioReporter reporter(trimmed_run);
    if (trimmed_run) {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        for (const auto& [name, value] : reporter.throughput) std::printf("@throughput %s %.6g\n", name.c_str(), value);
        for (const auto& [name, value] : reporter.faults) std::printf("@faults %s %.6g\n", name.c_str(), value);
        benchmark::Shutdown();
        return 0;
    }
    // Freed memory kept: glibc's thresholds at their highest, whatever ran before.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::printf("documents: audit entries %zu bytes, mixed %zu bytes\n", audit_text().size(), mixed_text().size());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string workload : {"AuditEntries", "Mixed"}) {
        const double ours = reporter.throughput["Orvan_" + workload];
        if (ours == 0) continue;
        std::printf("%s: %.0f MB/s (10^6 bytes)", workload.c_str(), ours / 1e6);
        for (const std::string other : {"Nlohmann", "RapidJson", "Simdjson"}) {
            const double theirs = reporter.throughput[other + "_" + workload];
            if (theirs > 0) std::printf(", %.2fx %s", ours / theirs, other.c_str());
        }
        std::printf("\n");
    }
    if (const double owned = reporter.throughput["OwnedValue_Mixed"]; owned > 0) {
        std::printf("reading the mixed document into an owned json::Value: %.0f MB/s\n", owned / 1e6);
    }
    if (const double copy = reporter.throughput["TreeCopyOnly_Mixed"]; copy > 0) {
        std::printf("copying the owned mixed tree alone: %.0f MB/s-equivalent\n", copy / 1e6);
    }
    print_tree_sizes();
    std::fflush(stdout);
    const auto trimmed = run_trimmed(static_cast<int>(given.size()), given.data(), reporter.throughput);
    std::printf("\nMB/s (10^6 bytes) as the allocator keeps freed memory / trims it after each parse,\n"
                "and the page faults per read in each state:\n");
    for (const auto& [name, kept] : reporter.throughput) {
        const auto it = trimmed.throughput.find(name);
        if (it == trimmed.throughput.end()) {
            std::printf("  %-32s %8.0f %8s\n", name.c_str(), kept / 1e6, "-");
            continue;
        }
        std::printf("  %-32s %8.0f %8.0f  (%.2fx)", name.c_str(), kept / 1e6, it->second / 1e6, it->second / kept);
        const auto kept_faults = reporter.faults.find(name);
        const auto trimmed_faults = trimmed.faults.find(name);
        if (kept_faults != reporter.faults.end() && trimmed_faults != trimmed.faults.end()) {
            std::printf("  faults %6.0f %6.0f", kept_faults->second, trimmed_faults->second);
        }
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
