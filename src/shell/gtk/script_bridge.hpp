#pragma once

// The bridge between the page and the application: the bridge script, the
// command channel with its replies, and the page's state reports.

#include <webkit/webkit.h>

#include <cstddef>
#include <functional>
#include <string_view>

#include "app/hooks.hpp"
#include "shell/gtk/glib_ptr.hpp"

namespace quorvane::gtk {

// The longest reply text the bridge hands to the page. A script-message reply
// of more than about a gibibyte arrived as undefined, and one of 2 GiB ended
// the whole program; long replies are now fetched instead, but the page still
// makes one script string of the text and parses it, so a gibibyte stays the
// limit, well below the engine's longest string. A longer reply is answered
// with an error text instead.
inline constexpr std::size_t engine_reply_capacity = std::size_t{1} << 30;

// A content manager that carries the bridge script into the top frame at
// document start and routes the page's messages to `handler`, which must
// outlive it. A reply longer than `reply_capacity` bytes is never sent.
GObjectPtr<WebKitUserContentManager> new_bridge_content_manager(const CommandHandler& handler,
                                                                std::size_t reply_capacity);

// Hands every state report of the page (a JSON text) to `listener`, which
// must outlive the manager.
using PageStateListener = std::function<void(std::string_view report)>;
void listen_to_page_state(WebKitUserContentManager* manager, const PageStateListener& listener);

}  // namespace quorvane::gtk
