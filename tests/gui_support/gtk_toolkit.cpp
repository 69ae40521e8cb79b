/*
 * Asks GTK directly about wx controls. It finds which accelerators a menu item's widget answers to
 * and whether its label shows one. It finds how the widget's style and size requests size it.
 * While a ToolkitComplaintsFail object exists, GTK, GDK and GLib criticals and warnings become
 * test failures. The accelerator lookup walks the widget's accel closures to their groups and
 * keys. The sizing query briefly clears the widget's size request and then puts it back.
 */
#include "gtk_toolkit.h"

#include <iterator>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/menuitem.h>
#include <wx/window.h>

namespace gui_test {

namespace {

// Predicate for gtk_accel_group_find: it matches the entry whose closure is the one passed in as
// data.
gboolean IsClosure(GtkAccelKey*, GClosure* closure, gpointer wanted) {
  return closure == static_cast<GClosure*>(wanted);
}

const char* const kComplainingDomains[] = {"Gtk", "Gdk", "GLib", "GLib-GObject"};

void FailOnComplaint(const char* domain, GLogLevelFlags level, const char* message, void*) {
  // ADD_FAILURE is non-fatal, so the test goes on; the default handler then still prints the
  // message.
  ADD_FAILURE() << "the toolkit complained: " << domain << ": " << message;
  g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

GtkAccelerators GtkAcceleratorsOf(const wxMenuItem& item) {
  GtkAccelerators result;
  GtkWidget* widget = item.GetMenuItem();
  GList* closures = gtk_widget_list_accel_closures(widget);
  for (GList* node = closures; node != nullptr; node = node->next) {
    auto* closure = static_cast<GClosure*>(node->data);
    GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
    // A closure with no group, or no key in its group, adds no name.
    GtkAccelKey* key = group != nullptr ? gtk_accel_group_find(group, IsClosure, closure) : nullptr;
    if (key == nullptr) continue;
    // The name is newly allocated, so it is copied into the result and then freed.
    gchar* name = gtk_accelerator_name(key->accel_key, key->accel_mods);
    result.active.emplace_back(name);
    g_free(name);
  }
  g_list_free(closures);
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
  if (label != nullptr && GTK_IS_ACCEL_LABEL(label)) {
    GClosure* shown = nullptr;
    // g_object_get hands back its own reference to the closure, which is dropped once its presence
    // is noted.
    g_object_get(label, "accel-closure", &shown, nullptr);
    result.shown = shown != nullptr;
    if (shown != nullptr) g_closure_unref(shown);
  }
  return result;
}

ToolkitComplaintsFail::ToolkitComplaintsFail() {
  const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING);
  for (size_t i = 0; i < std::size(kComplainingDomains); ++i) {
    // Each handler id is stored at its domain's index, so the destructor removes each one from the
    // same domain.
    handlers[i] = g_log_set_handler(kComplainingDomains[i], levels, FailOnComplaint, nullptr);
  }
}

ToolkitComplaintsFail::~ToolkitComplaintsFail() {
  for (size_t i = 0; i < std::size(kComplainingDomains); ++i) {
    g_log_remove_handler(kComplainingDomains[i], handlers[i]);
  }
}

GtkSizing GtkSizingOf(const wxWindow& control) {
  GtkWidget* widget = control.GetHandle();
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  const GtkStateFlags state = gtk_style_context_get_state(style);
  GtkBorder padding;
  GtkBorder border;
  gtk_style_context_get_padding(style, state, &padding);
  gtk_style_context_get_border(style, state, &border);
  GtkSizing sizing;
  // Both sides are summed: for example, 4 of padding and 1 of border on each side give 10.
  sizing.frame = wxSize(padding.left + padding.right + border.left + border.right,
                        padding.top + padding.bottom + border.top + border.bottom);
  int requestedWidth = 0;
  int requestedHeight = 0;
  gtk_widget_get_size_request(widget, &requestedWidth, &requestedHeight);
  gtk_widget_set_size_request(widget, -1, -1);
  int natural = 0;
  // Only the minimum is kept; the natural size lands in a scratch variable.
  gtk_widget_get_preferred_width(widget, &sizing.least.x, &natural);
  gtk_widget_get_preferred_height(widget, &sizing.least.y, &natural);
  gtk_widget_set_size_request(widget, requestedWidth, requestedHeight);
  sizing.allocated =
      wxSize(gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  return sizing;
}

}  // namespace gui_test
