#pragma once

// The requests a test sends a host that shows a page, over the line channel
// (line_channel.hpp): every such host runs scripts in its page and ends when
// told to, and adds requests of its own.
//
//   {"id":1,"op":"eval","body":"return 1 + 1;"}  -> {"id":1,"ok":true,"value":2}
//       runs the body of an async function in the page
//   {"id":2,"op":"quit"}                           -> {"id":2,"ok":true,"value":true}
//
// A line that is not JSON, and an op the host does not know, are answered
// with {"ok":false,"error":"…"}.

#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "line_channel.hpp"
#include "page_script.hpp"

namespace quorvane::testing {

// A request of the host's own: answers `request` (whose id is `id`).
using RequestHandler = std::function<void(const nlohmann::json& id, const nlohmann::json& request)>;
using RequestHandlers = std::map<std::string, RequestHandler, std::less<>>;

// Serves the test's requests on the standard input to the page in `web_view`,
// once it is ready, then says `ready` to the test. `quit` ends the host, on
// "quit" or once the test has gone away.
inline void serve_requests(WebKitWebView* web_view, RequestHandlers own, const std::function<void()>& quit,
                           const nlohmann::json& ready) {
  const auto handle = [web_view, own = std::move(own), quit](const std::string& line) {
    nlohmann::json request;
    try {
      request = nlohmann::json::parse(line);
    } catch (const nlohmann::json::exception& error) {
      answer(nullptr, false, std::string("not JSON: ") + error.what());
      return;
    }
    const nlohmann::json id = request.value("id", nlohmann::json());
    const std::string op = request.value("op", "");
    if (op == "eval") {
      call_page_script(web_view, request.value("body", ""),
                       [id](const nlohmann::json& result, const std::string& failure) {
                         if (failure.empty()) answer(id, true, result);
                         else answer(id, false, failure);
                       });
    } else if (op == "quit") {
      answer(id, true, true);
      quit();
    } else if (const auto found = own.find(op); found != own.end()) {
      found->second(id, request);
    } else {
      answer(id, false, "unknown op " + op);
    }
  };
  // The test went away: so does the host.
  watch_standard_input(handle, quit);
  send_line(ready);
}

}  // namespace quorvane::testing
