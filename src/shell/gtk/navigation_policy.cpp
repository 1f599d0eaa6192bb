#include "shell/gtk/navigation_policy.hpp"

#include <string_view>

#include "shell/gtk/asset_scheme.hpp"

namespace quorvane::gtk {
namespace {

bool is_app_page(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view text(uri);
  const std::string_view origin(app_origin);
  return text.starts_with(origin) && (text.size() == origin.size() || text[origin.size()] == '/');
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // Links, scripts and dropped files all arrive here; only the app's own
      // pages may replace the page.
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (is_app_page(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void restrict_navigation(WebKitWebView* web_view) {
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  // A javascript: URL never reaches the policy above: the engine runs it in
  // place and replaces the page with its result. A display-isolated scheme
  // may be shown only by pages of that same scheme, which for javascript:
  // means by none, so the engine refuses every such navigation (links,
  // location, forms, frames, new windows) before any of it runs.
  webkit_security_manager_register_uri_scheme_as_display_isolated(
      webkit_web_context_get_security_manager(webkit_web_view_get_context(web_view)), "javascript");
}

}  // namespace quorvane::gtk
