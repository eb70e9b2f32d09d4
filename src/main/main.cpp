// The console: its logger, then the window with App in it.
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "main/app.hpp"
#include "platform/reactive/reactive.hpp"
#include "platform/webview/launch.hpp"

int main() {
    auto logger = spdlog::stdout_logger_mt("orvan-console");
    logger->set_level(spdlog::level::info);
    spdlog::set_default_logger(logger);
    orvan::webview::launch([] { return orvan::reactive::component<orvan::App>(); });
}
