#pragma once

// What the real web view does or does not reach, seen from the other end.

#include <gio/gio.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvane::testing {

// A plain HTTP server on a loopback port that writes down every connection
// it accepts and the first line of whatever arrives on it.
class LoopbackServer {
 public:
  LoopbackServer() : service_(g_socket_service_new()) {
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* wanted = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* bound = nullptr;
    GError* error = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_), wanted, G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error)) {
      failure_ = error->message;
      g_error_free(error);
    } else {
      port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
      g_object_unref(bound);
    }
    g_object_unref(wanted);
    g_object_unref(loopback);
    g_signal_connect(service_, "incoming", G_CALLBACK(on_incoming), this);
    g_socket_service_start(service_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() {
    // Readings still waiting for a line end without looking back at the server.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
  }

  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }
  [[nodiscard]] std::string origin() const { return "127.0.0.1:" + std::to_string(port_); }
  [[nodiscard]] guint16 port() const { return port_; }
  // One entry per accepted connection: its first line, or "" while none came.
  [[nodiscard]] const std::vector<std::string>& arrivals() const { return arrivals_; }
  // Starts a new record; lines still on their way to the old one are dropped.
  void forget() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    cancellable_ = g_cancellable_new();
    arrivals_.clear();
  }

 private:
  struct Reading {
    LoopbackServer* server;
    std::size_t index;
    GSocketConnection* connection;
    GDataInputStream* input;
    GCancellable* cancellable;
  };

  static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    auto* server = static_cast<LoopbackServer*>(data);
    server->arrivals_.emplace_back();
    auto* reading = new Reading{server, server->arrivals_.size() - 1, G_SOCKET_CONNECTION(g_object_ref(connection)),
                                g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection))),
                                G_CANCELLABLE(g_object_ref(server->cancellable_))};
    g_data_input_stream_read_line_async(reading->input, G_PRIORITY_DEFAULT, reading->cancellable, on_line, reading);
    return TRUE;
  }

  static void on_line(GObject* source, GAsyncResult* result, gpointer data) {
    auto* reading = static_cast<Reading*>(data);
    char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, nullptr, nullptr);
    if (line != nullptr && !g_cancellable_is_cancelled(reading->cancellable)) {
      std::string text = line;
      if (text.ends_with('\r')) text.pop_back();
      reading->server->arrivals_[reading->index] = text;
      // Answer as a permissive server would, so that a load that got here
      // would also succeed in the page.
      static constexpr char answer[] =
          "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: text/plain\r\n"
          "Content-Length: 2\r\nConnection: close\r\n\r\nok";
      g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(reading->connection)), answer,
                                sizeof answer - 1, nullptr, nullptr, nullptr);
    }
    g_free(line);
    g_io_stream_close(G_IO_STREAM(reading->connection), nullptr, nullptr);
    g_object_unref(reading->cancellable);
    g_object_unref(reading->input);
    g_object_unref(reading->connection);
    delete reading;
  }

  GSocketService* service_;
  guint16 port_ = 0;
  std::optional<std::string> failure_;
  std::vector<std::string> arrivals_;
  GCancellable* cancellable_ = g_cancellable_new();
};

}  // namespace quorvane::testing
