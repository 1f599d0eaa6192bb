#pragma once

// The line channel through which a test drives a host on its standard
// streams: one JSON request a line on the standard input, one JSON answer a
// line on the standard output. Shared by the hosts the Node suites drive.

#include <glib.h>

#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "shell/gtk/glib_ptr.hpp"

namespace quorvane::testing {

// Writes one line to the test.
inline void send_line(const nlohmann::json& line) {
  std::cout << line.dump() << '\n';
  std::cout.flush();
}

// Answers request `id`: {"id":…,"ok":true,"value":…} or {"id":…,"ok":false,"error":…}.
inline void answer(const nlohmann::json& id, bool ok, const nlohmann::json& value) {
  nlohmann::json line{{"id", id}, {"ok", ok}};
  line[ok ? "value" : "error"] = value;
  send_line(line);
}

// Hands each line of the standard input to `handle` on the main loop, and
// calls `ended` once the test has gone away (the input closed or failed).
inline void watch_standard_input(std::function<void(const std::string& line)> handle, std::function<void()> ended) {
  struct Watch {
    std::function<void(const std::string&)> handle;
    std::function<void()> ended;
  };
  const gtk::GIOChannelPtr channel(g_io_channel_unix_new(0));
  g_io_add_watch_full(
      channel.get(), G_PRIORITY_DEFAULT, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      +[](GIOChannel* source, GIOCondition condition, gpointer data) -> gboolean {
        auto& watch = *static_cast<Watch*>(data);
        if ((condition & G_IO_IN) != 0) {
          gtk::GCharPtr text;
          gsize length = 0;
          const GIOStatus status = g_io_channel_read_line(source, gtk::out(text), &length, nullptr, nullptr);
          if (status == G_IO_STATUS_NORMAL && text) {
            std::string line(text.get(), length);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (!line.empty()) watch.handle(line);
            return G_SOURCE_CONTINUE;
          }
          if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
        }
        watch.ended();
        return G_SOURCE_REMOVE;
      },
      new Watch{std::move(handle), std::move(ended)}, +[](gpointer data) { delete static_cast<Watch*>(data); });
}

}  // namespace quorvane::testing
