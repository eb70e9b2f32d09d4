// Reading throughput of the envelope reader against common JSON libraries on
// the same bytes: a list of 1,000 audit entries (read and converted to
// records) and a generated 1 MB mixed document (read into a JSON value).
// Prints MB/s per run and, at the end, our throughput as a ratio of each, and
// for reference what merely copying the resulting JSON value costs.
#include <benchmark/benchmark.h>

#include <cstdio>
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

void set_bytes(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void Orvan_AuditEntries(benchmark::State& state) {
    const auto& text = audit_text();
    for (auto _ : state) {
        auto wrap = read_envelope(text);
        auto entries = convert_data<std::vector<AuditEntry>>(std::move(*wrap->data));
        if (!entries || entries->size() != 1000) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(entries);
    }
    set_bytes(state, text);
}

void Orvan_Mixed(benchmark::State& state) {
    const auto& text = mixed_text();
    for (auto _ : state) {
        auto wrap = read_envelope(text);
        if (!wrap) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(wrap);
    }
    set_bytes(state, text);
}

// Not a reader: copying and freeing the tree that Orvan_Mixed builds, the
// cost of the JSON value's own containers without any reading.
void TreeCopyOnly_Mixed(benchmark::State& state) {
    const auto& text = mixed_text();
    const auto wrap = read_envelope(text);
    for (auto _ : state) {
        json::Value copy = *wrap->data;
        benchmark::DoNotOptimize(copy);
    }
    set_bytes(state, text);
}

void Nlohmann(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    set_bytes(state, text);
}

void RapidJson(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        if (document.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document);
    }
    set_bytes(state, text);
}

void Simdjson(benchmark::State& state, const std::string& text) {
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(text);
    for (auto _ : state) {
        auto document = parser.parse(padded);
        if (document.error()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document);
    }
    set_bytes(state, text);
}

void Nlohmann_AuditEntries(benchmark::State& state) { Nlohmann(state, audit_text()); }
void Nlohmann_Mixed(benchmark::State& state) { Nlohmann(state, mixed_text()); }
void RapidJson_AuditEntries(benchmark::State& state) { RapidJson(state, audit_text()); }
void RapidJson_Mixed(benchmark::State& state) { RapidJson(state, mixed_text()); }
void Simdjson_AuditEntries(benchmark::State& state) { Simdjson(state, audit_text()); }
void Simdjson_Mixed(benchmark::State& state) { Simdjson(state, mixed_text()); }

BENCHMARK(Orvan_AuditEntries);
BENCHMARK(Nlohmann_AuditEntries);
BENCHMARK(RapidJson_AuditEntries);
BENCHMARK(Simdjson_AuditEntries);
BENCHMARK(Orvan_Mixed);
BENCHMARK(Nlohmann_Mixed);
BENCHMARK(RapidJson_Mixed);
BENCHMARK(Simdjson_Mixed);
BENCHMARK(TreeCopyOnly_Mixed);

// Keeps each benchmark's throughput (the median when repeated) so that main
// can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") continue;
            auto& slot = throughput[run.run_name.function_name];
            if (aggregate || !medians.contains(run.run_name.function_name)) slot = it->second.value;
            if (aggregate) medians.insert(run.run_name.function_name);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> throughput;
    std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("documents: audit entries %zu bytes, mixed %zu bytes\n", audit_text().size(), mixed_text().size());
    RatioReporter reporter;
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
    if (const double copy = reporter.throughput["TreeCopyOnly_Mixed"]; copy > 0) {
        std::printf("copying the mixed tree alone: %.0f MB/s-equivalent\n", copy / 1e6);
    }
    benchmark::Shutdown();
    return 0;
}
