// The GTK backend: the window and its web view wired to the shell's core
// (scheme, bridge, navigation, title, load), the UI thread dispatch, file
// choosers, About and the window drag.
#include "gtk/gtk_shell.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "core/app_info.h"
#include "core/assets.h"
#include "core/page_response.h"
#include "gtk/menu_bar.h"

namespace tarvio::gtk {
namespace {

// ---- the page's assets under tarvio://app/ ----

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  const PageResponse page = page_response(uri ? uri : "");
  if (!page.found) {
    g_autoptr(GError) error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  // WHY: the bytes are static; the stream reads them in place.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(page.bytes.data(), static_cast<gssize>(page.bytes.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(page.bytes.size()));
  webkit_uri_scheme_response_set_content_type(response, page.content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", page.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool allowed = static_cast<GtkShell*>(data)->navigate(uri ? uri : "", webkit_navigation_action_is_user_gesture(action),
                                                              type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION);
  if (allowed) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  const gchar* title = webkit_web_view_get_title(view);
  static_cast<GtkShell*>(data)->page_title_changed(title != nullptr ? title : "");
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  if (event == WEBKIT_LOAD_STARTED) shell->page_loading();
  if (event == WEBKIT_LOAD_FINISHED) shell->page_load_finished();
}

void on_page_ready(WebKitUserContentManager*, JSCValue*, gpointer data) {
  static_cast<GtkShell*>(data)->page_started();
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkShell*>(data)->request_close();
  return TRUE;  // the window goes once the page has answered
}

// WHY: typed keys reach the page through the web view's own queue, one after
// the other; a menu key that the window took first would run its command
// (Save, Quit) before the characters typed just before it reached the page,
// and the file would hold a name cut short. With the focus in the web view,
// a menu key goes into that queue instead, and the page runs its command
// (the page's command table has every key the menu binds); the window's
// accelerator does not run. With the focus elsewhere (the menu bar) the
// accelerator runs as usual.
gboolean on_window_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  GtkWindow* window = GTK_WINDOW(widget);
  if (gtk_window_get_focus(window) != GTK_WIDGET(shell->web_view()) || !shell->is_menu_key(*event)) return FALSE;
  gtk_window_propagate_key_event(window, event);
  return TRUE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  static_cast<GtkShell*>(data)->remember_press(*event);
  return FALSE;  // the page still gets the press
}

// ---- the bridge: one message handler that answers each call ----

gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  JSCContext* context = jsc_value_get_context(value);
  g_object_ref(context);
  webkit_script_message_reply_ref(reply);
  auto answer = [context, reply](const CommandResult& result) {
    const std::string text = Shell::reply_text(result);
    JSCValue* out = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, out);
    g_object_unref(out);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  };
  if (!jsc_value_is_string(value)) {
    answer(CommandResult::failure("malformed command call"));
    return TRUE;
  }
  g_autofree gchar* text = jsc_value_to_string(value);
  shell->handle_call(text, answer);
  return TRUE;
}

// ---- WebDriver sessions, only when the test run asked for them ----

WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<GtkShell*>(data)->web_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kAppName);
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(kAppVersion, "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), data);
}

GdkPixbuf* logo_pixbuf() {
  const Asset* logo = find_asset("logo.png");
  if (logo == nullptr) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(logo->bytes.data()), logo->bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf != nullptr) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

// ---- the desktop's dark preference ----

// WHY: GNOME keeps the user's light or dark choice in its `color-scheme`
// key, which GTK 3 does not read; told through GTK's own dark preference,
// the web view reports it to the page as `prefers-color-scheme`. Without
// the key (another desktop) GTK's settings and GTK_THEME decide alone.
void apply_color_scheme(GSettings* settings, gchar*, gpointer) {
  static bool set_by_us = false;
  g_autofree gchar* scheme = g_settings_get_string(settings, "color-scheme");
  const bool dark = g_strcmp0(scheme, "prefer-dark") == 0;
  if (dark || set_by_us) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    set_by_us = dark;
  }
}

void follow_desktop_color_scheme() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return;
  g_autoptr(GSettingsSchema) schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
  if (schema == nullptr || !g_settings_schema_has_key(schema, "color-scheme")) return;
  // ASSUMES: one window a process; the settings object lives as long as it.
  GSettings* settings = g_settings_new("org.gnome.desktop.interface");
  apply_color_scheme(settings, nullptr, nullptr);
  g_signal_connect(settings, "changed::color-scheme", G_CALLBACK(apply_color_scheme), nullptr);
}

// g_idle_add_full's side of dispatch.
gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}
void free_fn(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

GtkShell::GtkShell(CommandRegistry commands, Options options) : Shell(std::move(commands)), options_(options) {
  set_report_first_paint(options.report_first_paint);
}

WebKitWebContext* GtkShell::make_context() {
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "tarvio", serve_asset, nullptr, nullptr);
  // WHY: a secure, CORS-enabled scheme lets the page load its ES modules;
  // registering it as local would block them.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "tarvio");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "tarvio");
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  return context;
}

bool GtkShell::open_window() {
  follow_desktop_color_scheme();
  WebKitWebContext* context = make_context();

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // WHY: on Linux the desktop's own title bar stays; the page need not leave
  // room for window buttons floating over its toolbar.
  const std::string bridge = bridge_script(/*overlay_title_bar=*/false);
  WebKitUserScript* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-with-reply-received::tarvio", G_CALLBACK(on_call), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "tarvio", nullptr);
  g_signal_connect(content, "script-message-received::tarvioReady", G_CALLBACK(on_page_ready), this);
  webkit_user_content_manager_register_script_message_handler(content, "tarvioReady");

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                       "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(on_title), this);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, kAppName);
  gtk_window_set_role(window_, "main");
  // WHY: on Linux the window keeps the desktop's own title bar; the page's
  // content area below the menu bar is the window's 1320 x 860 inner size.
  gtk_window_set_default_size(window_, 1320, 860);
  if (GdkPixbuf* icon = logo_pixbuf()) {
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
  }
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_window_key), this);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* menu = build_menu_bar(*this);
  if (menu == nullptr) return false;
  gtk_box_pack_start(GTK_BOX(box), menu, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);

  webkit_web_view_load_uri(view_, kPageUri);
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return true;
}

bool GtkShell::is_menu_key(const GdkEventKey& event) const {
  const guint key = gdk_keyval_to_lower(event.keyval);
  const auto mods = static_cast<GdkModifierType>(event.state & gtk_accelerator_get_default_mod_mask());
  for (const auto& [k, m] : menu_keys_) {
    if (k == key && m == mods) return true;
  }
  return false;
}

void GtkShell::remember_press(const GdkEventButton& press) {
  have_press_ = true;
  press_x_ = press.x_root;
  press_y_ = press.y_root;
  press_button_ = press.button;
  press_time_ = press.time;
}

void GtkShell::destroy_window_impl() { gtk_widget_destroy(GTK_WIDGET(window_)); }

void GtkShell::set_window_title_impl(const std::string& title) { gtk_window_set_title(window_, title.c_str()); }

void GtkShell::call_page_function_impl(const char* body, std::function<void()> done) {
  webkit_web_view_call_async_javascript_function(
      view_, body, -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject*, GAsyncResult*, gpointer data) {
        std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(data));
        (*fn)();
      },
      new std::function<void()>(std::move(done)));
}

void GtkShell::run_after_impl(unsigned ms, std::function<void()> fn) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, ms, run_once, new std::function<void()>(std::move(fn)), free_fn);
}

// WHY: GIO's own file monitor; on Linux it watches the file's folder, so a
// copy renamed over the file (how careful programs save) is reported as well
// as a write in place, a removal or a rename away, on the UI thread.
void GtkShell::watch_file_impl(const std::string& path) {
  if (file_monitor_ != nullptr) {
    g_file_monitor_cancel(file_monitor_);
    g_object_unref(file_monitor_);
    file_monitor_ = nullptr;
  }
  if (path.empty()) return;
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  file_monitor_ = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
  g_object_unref(file);
  if (file_monitor_ == nullptr) {
    // ASSUMES: a file that cannot be watched is still edited and saved as
    // before; Save's own check then catches a change made elsewhere.
    g_printerr("tarvio: cannot watch %s: %s\n", path.c_str(), error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    return;
  }
  g_signal_connect(file_monitor_, "changed",
                   G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer self) {
                     static_cast<GtkShell*>(self)->file_poked();
                   }),
                   this);
}

void GtkShell::run_editing_command_impl(StandardItem item) {
  const char* command = nullptr;
  switch (item) {
    case StandardItem::cut: command = WEBKIT_EDITING_COMMAND_CUT; break;
    case StandardItem::copy: command = WEBKIT_EDITING_COMMAND_COPY; break;
    case StandardItem::paste: command = WEBKIT_EDITING_COMMAND_PASTE; break;
    case StandardItem::select_all: command = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
    default: return;
  }
  webkit_web_view_execute_editing_command(view_, command);
}

void GtkShell::show_about_impl() {
  gtk_show_about_dialog(window_, "program-name", kAppName, "version", kAppVersion, "logo", gtk_window_get_icon(window_),
                        nullptr);
}

void GtkShell::open_in_browser_impl(const std::string& uri) {
  g_autoptr(GError) error = nullptr;
  if (!gtk_show_uri_on_window(window_, uri.c_str(), GDK_CURRENT_TIME, &error)) {
    g_warning("cannot open %s: %s", uri.c_str(), error->message);
  }
}

void GtkShell::dispatch_impl(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, run_once, new std::function<void()>(std::move(fn)), free_fn);
}

void GtkShell::run_script_impl(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void GtkShell::show_chooser(GtkFileChooserNative* chooser, const FileFilter& filter,
                            std::function<void(PathChoice)> done) {
  GtkFileFilter* f = gtk_file_filter_new();
  gtk_file_filter_set_name(f, filter.name.c_str());
  for (const auto& ext : filter.extensions) gtk_file_filter_add_pattern(f, ("*." + ext).c_str());
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), f);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);

  auto* callback = new std::function<void(PathChoice)>(std::move(done));
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     std::unique_ptr<std::function<void(PathChoice)>> cb(static_cast<std::function<void(PathChoice)>*>(data));
                     PathChoice choice;
                     if (response != GTK_RESPONSE_ACCEPT) {
                       choice.cancelled = true;
                     } else {
                       g_autoptr(GFile) file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
                       g_autofree gchar* path = file ? g_file_get_path(file) : nullptr;
                       if (path == nullptr) {
                         choice.error = "the chosen location is not a local file";
                       } else {
                         choice.path = path;
                       }
                     }
                     (*cb)(std::move(choice));
                     g_object_unref(dialog);
                   }),
                   callback);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void GtkShell::choose_open_path_impl(const FileFilter& filter, std::function<void(PathChoice)> done) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(nullptr, window_, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  show_chooser(chooser, filter, std::move(done));
}

void GtkShell::choose_save_path_impl(const FileFilter& filter, const std::string& suggested_name,
                                     std::function<void(PathChoice)> done) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(nullptr, window_, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  // WHY: replacing another file by a slip of the keyboard loses it; the
  // platform's save dialog asks first.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggested_name.c_str());
  show_chooser(chooser, filter, std::move(done));
}

void GtkShell::note_recent_file_impl(const std::string& path) {
  dispatch([path] {
    g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr) return;
    GtkRecentData data{};
    data.mime_type = const_cast<gchar*>("text/markdown");
    data.app_name = const_cast<gchar*>(kRecentAppName);
    data.app_exec = const_cast<gchar*>("tarvio %f");
    GtkRecentManager* manager = gtk_recent_manager_get_default();
    gtk_recent_manager_add_full(manager, uri, &data);
    // WHY: GTK writes the desktop's list a quarter second later, and a window
    // closed before then loses the file from Open Recent; "changed" writes it now.
    g_signal_emit_by_name(manager, "changed");
  });
}

std::string GtkShell::start_drag_impl() {
  if (!have_press_ || press_button_ != 1) return "no mouse press to drag the window with";
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk_window == nullptr) return "the window is not shown";
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(gdk_window)));
  GdkModifierType mask{};
  gdk_window_get_device_position(gdk_window, pointer, nullptr, nullptr, &mask);
  if (!(mask & GDK_BUTTON1_MASK)) return "the mouse button is no longer held";
  gtk_window_begin_move_drag(window_, static_cast<gint>(press_button_), static_cast<gint>(press_x_),
                             static_cast<gint>(press_y_), press_time_);
  return {};
}

}  // namespace tarvio::gtk
