// Writing request bodies as the POST requests do: a fresh 128-byte buffer,
// one pass over the typed value.
#include <benchmark/benchmark.h>

#include <string>

#include "api/records/body_buffer.hpp"

namespace {

using namespace orvan::api;

void BM_WriteProviderCreateRequest(benchmark::State& state) {
    const ProviderCreateRequest body{
        .name = "内部模型网关",
        .protocol = "openai",
        .base_url = "https://models.internal.example/v1",
        .model = "gpt-4o-mini",
        .api_key = "sk-0123456789abcdef0123456789abcdef",
        .allow_confidential = false,
        .acknowledge_confidential = false,
    };
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = write_body(body);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteProviderCreateRequest);

// About 10 KB of Chinese paragraphs separated by line feeds, so the text is
// long runs of multi-byte characters with an escape now and then.
std::string chinese_content() {
    const std::string paragraph =
        "控制台通过服务的接口读取并修改页面内容，所有请求均以紧凑的文本形式发送，"
        "页面的标题、正文与发布状态按声明顺序写出，不含多余的空白。";
    std::string content;
    while (content.size() < 10 * 1024) {
        content += paragraph;
        content += "\n\n";
    }
    return content;
}

void BM_WriteSitePageChinese10KB(benchmark::State& state) {
    const SitePage page{.slug = "about", .title = "关于我们", .content = chinese_content(), .published = true};
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = write_body(page);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["body_bytes"] = static_cast<double>(write_body(page).size());
}
BENCHMARK(BM_WriteSitePageChinese10KB);

}  // namespace

BENCHMARK_MAIN();
