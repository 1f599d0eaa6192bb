#pragma once

// Owning handles for every GLib, GIO, GTK and WebKit value the backend holds,
// so that each is let go exactly once, on every path out of a scope:
// - GObjectPtr, a shared handle for GObjects: copying it takes a reference;
// - a std::unique_ptr for each value with one owner (a GLib string, a GBytes,
//   a GError, a list of owned items, WebKit's boxed records), whose deleter is
//   the value's own free function;
// - out(), which hands a GLib call a `T**` to fill in (a GError, say) and puts
//   what it filled in under the handle once the call has returned.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <utility>

namespace quorvane::gtk {

// Owns one GObject reference and drops it when it goes out of scope.
template <typename T>
class GObjectPtr {
 public:
  using pointer = T*;

  GObjectPtr() = default;
  // Takes over a reference the caller already owns (a "transfer full" return).
  explicit GObjectPtr(T* owned) : object_(owned) {}
  // Takes a reference of its own to an object the caller only borrows.
  static GObjectPtr share(T* borrowed) {
    return GObjectPtr(borrowed != nullptr ? static_cast<T*>(g_object_ref(borrowed)) : nullptr);
  }
  GObjectPtr(const GObjectPtr& other) : GObjectPtr(share(other.object_)) {}
  GObjectPtr& operator=(const GObjectPtr& other) {
    if (this != &other) reset(share(other.object_).release());
    return *this;
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  ~GObjectPtr() { reset(); }

  void reset(T* owned = nullptr) {
    if (object_) g_object_unref(object_);
    object_ = owned;
  }
  // Hands the reference over to the caller.
  [[nodiscard]] T* release() { return std::exchange(object_, nullptr); }
  [[nodiscard]] T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// A std::unique_ptr deleter calling `free` on the value.
template <auto free>
struct FreeWith {
  template <typename T>
  void operator()(T* value) const {
    free(value);
  }
};

// A deleter for a GList whose items are owned, each freed with `free_item`.
template <typename Item, void (*free_item)(Item*)>
struct FreeListWith {
  void operator()(GList* list) const {
    g_list_free_full(list, [](gpointer item) { free_item(static_cast<Item*>(item)); });
  }
};

using GCharPtr = std::unique_ptr<char, FreeWith<g_free>>;
using GStrvPtr = std::unique_ptr<char*, FreeWith<g_strfreev>>;
using GBytesPtr = std::unique_ptr<GBytes, FreeWith<g_bytes_unref>>;
using GErrorPtr = std::unique_ptr<GError, FreeWith<g_error_free>>;
using GMainLoopPtr = std::unique_ptr<GMainLoop, FreeWith<g_main_loop_unref>>;
using GIOChannelPtr = std::unique_ptr<GIOChannel, FreeWith<g_io_channel_unref>>;
using GtkPaperSizePtr = std::unique_ptr<GtkPaperSize, FreeWith<gtk_paper_size_free>>;
using SoupMessageHeadersPtr = std::unique_ptr<SoupMessageHeaders, FreeWith<soup_message_headers_unref>>;
using WebKitUserScriptPtr = std::unique_ptr<WebKitUserScript, FreeWith<webkit_user_script_unref>>;
using WebKitUserContentFilterPtr =
    std::unique_ptr<WebKitUserContentFilter, FreeWith<webkit_user_content_filter_unref>>;
using WebsiteDataListPtr = std::unique_ptr<GList, FreeListWith<WebKitWebsiteData, webkit_website_data_unref>>;

// What out() hands a GLib call: the address of a plain pointer, which goes
// under `owner` (dropping what it held) at the end of the call's statement.
template <typename Handle>
class OutParameter {
 public:
  explicit OutParameter(Handle& owner) : owner_(owner) {}
  OutParameter(const OutParameter&) = delete;
  OutParameter& operator=(const OutParameter&) = delete;
  ~OutParameter() { owner_.reset(filled_); }
  operator typename Handle::pointer*() { return &filled_; }  // NOLINT: stands in for `T**`

 private:
  Handle& owner_;
  typename Handle::pointer filled_ = nullptr;
};

template <typename Handle>
OutParameter<Handle> out(Handle& owner) {
  return OutParameter<Handle>(owner);
}

}  // namespace quorvane::gtk
