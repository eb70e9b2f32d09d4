// What one request costs and what waiting requests cost the main thread.
//
// - BM_GetOneClientPerRequest: `get` of a small envelope from the local
//   service on loopback, as the console does it: a new client and connection
//   per request, run on a worker thread, resumed on the main-thread queue.
// - BM_FreshCurlHandlePerRequest: the same transfer on the calling thread
//   with a new handle (so a new connection) each time: the cost of the
//   connection without the thread hop.
// - BM_ReusedCurlHandle: one handle kept across iterations (keep-alive), the
//   same transfer, envelope reading and conversion: what pooling would give.
// - BM_MainQueueLatency/N: with N requests waiting at the service, a probe
//   thread posts a callback to the main queue every millisecond; the
//   counters give how late those callbacks ran (microseconds), first while
//   the N requests wait, then while their N answers come back.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/records/convert_data.hpp"
#include "api/records/envelope.hpp"
#include "api/client/request_core.hpp"
#include "api/records/site_record_fields.hpp"
#include "platform/text/utf8_lossy.hpp"
#include "local_service/server.hpp"
#include "platform/async/executor.hpp"
#include "platform/async/queue_executor.hpp"

namespace {

using namespace std::chrono_literals;
using orvan::local_service::Answer;
using orvan::local_service::Server;
using Clock = std::chrono::steady_clock;

constexpr const char* kHealth =
    R"({"ok":true,"db":true,"migrations":12,"uptime_ms":86400000,"backups":[6,5],"last_backup_verified":true})";

// One service for the whole run, with ORVAN_API pointing at it.
Server& service() {
    static Server* instance = [] {
        auto* s = new Server;
        if (!s->start()) std::abort();
        s->on("GET", "/api/health", Answer::data(kHealth));
        ::setenv("ORVAN_API", s->base_url().c_str(), 1);
        return s;
    }();
    return *instance;
}

void BM_GetOneClientPerRequest(benchmark::State& state) {
    service();
    orvan::async::QueueExecutor executor;
    for (auto _ : state) {
        auto health = orvan::async::run_to_completion(executor, orvan::api::get<orvan::api::Health>(
                                                                    "/api/health", ""));
        if (!health) state.SkipWithError(health.error().c_str());
        benchmark::DoNotOptimize(health);
    }
}
BENCHMARK(BM_GetOneClientPerRequest)->UseRealTime()->Unit(benchmark::kMicrosecond);

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The transfer and the reading that `get` does, on an existing handle.
bool curl_get(CURL* easy, curl_slist* headers, const std::string& url, std::string& body) {
    body.clear();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy) != CURLE_OK) return false;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) return false;
    auto wrap = orvan::api::read_document_envelope(orvan::text::decode_utf8_lossy(body));
    if (!wrap || wrap->code != 0 || !wrap->data) return false;
    return orvan::api::convert_data<orvan::api::Health>(wrap->data->root()).has_value();
}

void BM_FreshCurlHandlePerRequest(benchmark::State& state) {
    const std::string url = service().base_url() + "/api/health";
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    std::string body;
    for (auto _ : state) {
        CURL* easy = curl_easy_init();
        if (!curl_get(easy, headers, url, body)) state.SkipWithError("request failed");
        curl_easy_cleanup(easy);
    }
    curl_slist_free_all(headers);
}
BENCHMARK(BM_FreshCurlHandlePerRequest)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ReusedCurlHandle(benchmark::State& state) {
    const std::string url = service().base_url() + "/api/health";
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    CURL* easy = curl_easy_init();
    std::string body;
    const auto connections_before = service().connections_accepted();
    for (auto _ : state) {
        if (!curl_get(easy, headers, url, body)) state.SkipWithError("request failed");
    }
    state.counters["connections"] =
        static_cast<double>(service().connections_accepted() - connections_before);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
}
BENCHMARK(BM_ReusedCurlHandle)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Posts a callback every millisecond that notes how late it ran.
class LatencyProbe {
public:
    explicit LatencyProbe(orvan::async::Executor& executor) : executor_(executor) {
        thread_ = std::thread([this] {
            auto next = Clock::now();
            while (!stop_.load()) {
                next += 1ms;
                std::this_thread::sleep_until(next);
                const auto posted = Clock::now();
                executor_.post([this, posted] {
                    if (recording_) lateness_us_.push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - posted).count());
                });
            }
        });
    }
    ~LatencyProbe() { stop(); }
    void stop() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    // Main thread only.
    void record(bool on) { recording_ = on; }
    std::vector<double> take() { return std::exchange(lateness_us_, {}); }

private:
    orvan::async::Executor& executor_;
    std::atomic<bool> stop_{false};
    bool recording_ = false;
    std::vector<double> lateness_us_;
    std::thread thread_;
};

void report(benchmark::State& state, const std::string& prefix, std::vector<double> samples) {
    if (samples.empty()) return;
    std::ranges::sort(samples);
    auto at = [&](double q) { return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))]; };
    state.counters[prefix + "_p50_us"] = at(0.50);
    state.counters[prefix + "_p99_us"] = at(0.99);
    state.counters[prefix + "_max_us"] = samples.back();
    state.counters[prefix + "_probes"] = static_cast<double>(samples.size());
}

orvan::async::Task<void> fetch_held(int* finished) {
    auto data = co_await orvan::api::get<orvan::api::Health>("/api/held", "");
    if (data) ++*finished;
}

void BM_MainQueueLatency(benchmark::State& state) {
    const int in_flight = static_cast<int>(state.range(0));
    service();
    for (auto _ : state) {
        orvan::async::QueueExecutor executor;
        auto hold = service().hold("GET", "/api/held", Answer::data(kHealth));
        int finished = 0;
        std::vector<orvan::async::Task<void>> tasks;
        for (int i = 0; i < in_flight; ++i) {
            tasks.push_back(fetch_held(&finished));
            tasks.back().start();
        }
        LatencyProbe probe(executor);
        while (hold->arrived() < static_cast<std::size_t>(in_flight)) executor.run_until_idle(1ms);
        executor.run_ready();

        // Counted as outstanding work, so that the queue is run for the whole
        // window even when no request is waiting.
        executor.work_started();
        probe.record(true);
        executor.run_until_idle(500ms);
        probe.record(false);
        executor.work_finished();
        report(state, "waiting", probe.take());

        probe.record(true);
        hold->release();
        const auto released = Clock::now();
        while (finished < in_flight) executor.run_until_idle(1ms);
        state.counters["all_answers_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - released).count();
        const auto settle = Clock::now() + 50ms;
        while (Clock::now() < settle) executor.run_until_idle(1ms);
        probe.record(false);
        report(state, "answering", probe.take());

        probe.stop();
        executor.run_ready();
        service().clear_routes();
        service().on("GET", "/api/health", Answer::data(kHealth));
    }
}
BENCHMARK(BM_MainQueueLatency)->Arg(0)->Arg(64)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
