// WebKit opening the web edition from disk, as Safari does: a plain GTK
// window with a WebKitGTK web view on a network session that keeps its data
// in a profile folder, loading the file by its file:// URL. None of the
// app's own parts is there (no bridge, no load filter, no app scheme), except
// the answer to the page's folder input: WebKitGTK does not expand a folder
// choice into its files, which Safari does, so the host lists the folder the
// test names the way the desktop shell does.
//
//   web_edition_host FILE_URL PROFILE_FOLDER
//
// Once the page has loaded it prints {"ready":true,"version":"…"}. Then each
// line on the standard input is one request (tests/gtk/request_channel.hpp):
//
//   {"id":1,"op":"eval","body":"return 1 + 1;"}  runs the body of an async function in the page
//   {"id":2,"op":"choose","folder":"/path"}     the next folder choice is /path
//   {"id":3,"op":"reload"}                       reloads the page and waits for it
//   {"id":4,"op":"site-data"}                    what the engine keeps for any site:
//                                                [{"name":…,"types":[…]}]
//   {"id":5,"op":"quit"}

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "line_channel.hpp"
#include "request_channel.hpp"
#include "shell/gtk/folder_input.hpp"
#include "shell/gtk/glib_ptr.hpp"

namespace {

using nlohmann::json;
using quorvane::testing::answer;

struct Host {
  quorvane::gtk::GMainLoopPtr loop;
  WebKitWebView* web_view = nullptr;  // the window's
  quorvane::gtk::GObjectPtr<WebKitNetworkSession> session;
  std::optional<std::filesystem::path> next_folder;
  quorvane::gtk::FolderPicker picker;
  bool ready = false;
  json reload_id;  // the request waiting for a reload, or null
};

json type_names(WebKitWebsiteDataTypes types) {
  static constexpr std::pair<WebKitWebsiteDataTypes, const char*> known[] = {
      {WEBKIT_WEBSITE_DATA_MEMORY_CACHE, "memory cache"},
      {WEBKIT_WEBSITE_DATA_DISK_CACHE, "disk cache"},
      {WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE, "offline application cache"},
      {WEBKIT_WEBSITE_DATA_SESSION_STORAGE, "session storage"},
      {WEBKIT_WEBSITE_DATA_LOCAL_STORAGE, "local storage"},
      {WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES, "IndexedDB"},
      {WEBKIT_WEBSITE_DATA_COOKIES, "cookies"},
      {WEBKIT_WEBSITE_DATA_DEVICE_ID_HASH_SALT, "device id salt"},
      {WEBKIT_WEBSITE_DATA_HSTS_CACHE, "HSTS"},
      {WEBKIT_WEBSITE_DATA_ITP, "tracking prevention"},
      {WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS, "service workers"},
      {WEBKIT_WEBSITE_DATA_DOM_CACHE, "DOM cache"},
  };
  json names = json::array();
  for (const auto& [type, name] : known) {
    if ((types & type) != 0) names.push_back(name);
  }
  return names;
}

void site_data(Host& host, const json& id) {
  WebKitWebsiteDataManager* manager = webkit_network_session_get_website_data_manager(host.session.get());
  webkit_website_data_manager_fetch(
      manager, WEBKIT_WEBSITE_DATA_ALL, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<json> request(static_cast<json*>(data));
        quorvane::gtk::GErrorPtr error;
        const quorvane::gtk::WebsiteDataListPtr records(
            webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, quorvane::gtk::out(error)));
        if (error) {
          answer(*request, false, error->message);
          return;
        }
        json sites = json::array();
        for (GList* item = records.get(); item != nullptr; item = item->next) {
          auto* record = static_cast<WebKitWebsiteData*>(item->data);
          // What lives only in memory goes with the process; what is asked
          // about is what a profile keeps.
          const auto kept = static_cast<WebKitWebsiteDataTypes>(
              webkit_website_data_get_types(record) & ~WEBKIT_WEBSITE_DATA_MEMORY_CACHE);
          if (kept != 0) sites.push_back({{"name", webkit_website_data_get_name(record)}, {"types", type_names(kept)}});
        }
        answer(*request, true, sites);
      },
      new json(id));
}

// The requests of this host's own, beside "eval" and "quit".
quorvane::testing::RequestHandlers own_requests(Host& host) {
  return {
      {"choose",
       [&host](const json& id, const json& request) {
         host.next_folder = std::filesystem::path(request.value("folder", ""));
         answer(id, true, true);
       }},
      {"reload",
       [&host](const json& id, const json&) {
         host.reload_id = id;
         webkit_web_view_reload(host.web_view);
       }},
      {"site-data", [&host](const json& id, const json&) { site_data(host, id); }},
  };
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& host = *static_cast<Host*>(data);
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (!host.ready) {
    host.ready = true;
    const std::string version = std::to_string(webkit_get_major_version()) + "." +
                                std::to_string(webkit_get_minor_version()) + "." +
                                std::to_string(webkit_get_micro_version());
    quorvane::testing::serve_requests(host.web_view, own_requests(host), [&host] { g_main_loop_quit(host.loop.get()); },
                                      json{{"ready", true}, {"version", version}});
  } else if (!host.reload_id.is_null()) {
    answer(host.reload_id, true, true);
    host.reload_id = nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: web_edition_host FILE_URL PROFILE_FOLDER\n";
    return 2;
  }
  gtk_init();
  const std::filesystem::path profile(argv[2]);
  Host host;
  host.loop.reset(g_main_loop_new(nullptr, FALSE));
  host.session.reset(webkit_network_session_new((profile / "data").c_str(), (profile / "cache").c_str()));
  host.web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", host.session.get(), nullptr));
  host.picker = [&host](GtkWindow*, const std::function<void(std::optional<std::filesystem::path>)>& done) {
    done(std::exchange(host.next_folder, std::nullopt));
  };
  quorvane::gtk::answer_file_choosers_with_folders(host.web_view, host.picker);
  g_signal_connect(host.web_view, "load-changed", G_CALLBACK(on_load_changed), &host);

  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 680);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(host.web_view));
  gtk_window_present(GTK_WINDOW(window));
  webkit_web_view_load_uri(host.web_view, argv[1]);

  g_main_loop_run(host.loop.get());
  gtk_window_destroy(GTK_WINDOW(window));
  return 0;
}
