#include "app/viewer/menu_accelerators.h"

#include <wx/menuitem.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#ifdef __WXGTK__

// wx keeps no record of the stock accelerator (the item's GetAccel() stays
// null), so it is found where GTK keeps it: as accelerator closures on the
// item's widget, each connected to an accelerator group. The item's label
// keeps the closure it shows even once that is disconnected (and then reads
// "-/-"), so it is told to show none.
void RemoveStockAccelerator(wxMenuItem* item) {
  GtkWidget* widget = item != nullptr ? item->GetMenuItem() : nullptr;
  if (widget == nullptr) return;
  GList* closures = gtk_widget_list_accel_closures(widget);
  for (GList* node = closures; node != nullptr; node = node->next) {
    auto* closure = static_cast<GClosure*>(node->data);
    if (GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure)) {
      gtk_accel_group_disconnect(group, closure);
    }
  }
  g_list_free(closures);
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
  if (label != nullptr && GTK_IS_ACCEL_LABEL(label)) {
    gtk_accel_label_set_accel_closure(GTK_ACCEL_LABEL(label), nullptr);
  }
}

#else

void RemoveStockAccelerator(wxMenuItem*) {}

#endif
