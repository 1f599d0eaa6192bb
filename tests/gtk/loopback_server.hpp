#pragma once

// What the real web view does or does not reach, seen from the other end.

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/glib_ptr.hpp"

namespace quorvane::testing {

// A plain HTTP server on a loopback port that writes down every connection
// it accepts and the first line of whatever arrives on it.
class LoopbackServer {
 public:
  LoopbackServer() : service_(g_socket_service_new()) {
    const gtk::GObjectPtr<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
    const gtk::GObjectPtr<GSocketAddress> wanted(g_inet_socket_address_new(loopback.get(), 0));
    gtk::GObjectPtr<GSocketAddress> bound;
    gtk::GErrorPtr error;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_.get()), wanted.get(), G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_TCP, nullptr, gtk::out(bound), gtk::out(error))) {
      failure_ = error->message;
    } else {
      port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound.get()));
    }
    g_signal_connect(service_.get(), "incoming", G_CALLBACK(on_incoming), this);
    g_socket_service_start(service_.get());
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() {
    // Readings still waiting for a line end without looking back at the server.
    g_cancellable_cancel(cancellable_.get());
    g_socket_service_stop(service_.get());
    g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
  }

  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }
  [[nodiscard]] std::string origin() const { return "127.0.0.1:" + std::to_string(port_); }
  [[nodiscard]] guint16 port() const { return port_; }
  // One entry per accepted connection: its first line, or "" while none came.
  [[nodiscard]] const std::vector<std::string>& arrivals() const { return arrivals_; }
  // Starts a new record; lines still on their way to the old one are dropped.
  void forget() {
    g_cancellable_cancel(cancellable_.get());
    cancellable_.reset(g_cancellable_new());
    arrivals_.clear();
  }

 private:
  struct Reading {
    LoopbackServer* server;
    std::size_t index;
    gtk::GObjectPtr<GSocketConnection> connection;
    gtk::GObjectPtr<GDataInputStream> input;
    gtk::GObjectPtr<GCancellable> cancellable;
  };

  static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    auto* server = static_cast<LoopbackServer*>(data);
    server->arrivals_.emplace_back();
    auto* reading = new Reading{
        server, server->arrivals_.size() - 1, gtk::GObjectPtr<GSocketConnection>::share(connection),
        gtk::GObjectPtr<GDataInputStream>(g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection)))),
        server->cancellable_};
    g_data_input_stream_read_line_async(reading->input.get(), G_PRIORITY_DEFAULT, reading->cancellable.get(), on_line,
                                        reading);
    return TRUE;
  }

  static void on_line(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Reading> reading(static_cast<Reading*>(data));
    const gtk::GCharPtr line(g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, nullptr, nullptr));
    if (line && !g_cancellable_is_cancelled(reading->cancellable.get())) {
      std::string text = line.get();
      if (text.ends_with('\r')) text.pop_back();
      reading->server->arrivals_[reading->index] = text;
      // Answer as a permissive server would, so that a load that got here
      // would also succeed in the page.
      static constexpr char answer[] =
          "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: text/plain\r\n"
          "Content-Length: 2\r\nConnection: close\r\n\r\nok";
      g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(reading->connection.get())), answer,
                                sizeof answer - 1, nullptr, nullptr, nullptr);
    }
    g_io_stream_close(G_IO_STREAM(reading->connection.get()), nullptr, nullptr);
  }

  gtk::GObjectPtr<GSocketService> service_;
  guint16 port_ = 0;
  std::optional<std::string> failure_;
  std::vector<std::string> arrivals_;
  gtk::GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
};

}  // namespace quorvane::testing
