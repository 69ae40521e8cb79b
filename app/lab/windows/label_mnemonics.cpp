#include "app/lab/windows/label_mnemonics.h"

#include <wx/stattext.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#ifdef __WXGTK__

namespace {

// `widget` when it takes the focus (a combo box hands it to its button),
// else the first of its descendants that does.
GtkWidget* FocusTaker(GtkWidget* widget) {
  if (gtk_widget_get_can_focus(widget) || GTK_IS_COMBO_BOX(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* node = children; node != nullptr && found == nullptr; node = node->next) {
    found = FocusTaker(static_cast<GtkWidget*>(node->data));
  }
  g_list_free(children);
  return found;
}

}  // namespace

void TieLabelToControl(wxStaticText* label, wxWindow* control) {
  GtkWidget* text = label->GetHandle();
  GtkWidget* target = FocusTaker(control->GetHandle());
  if (text != nullptr && GTK_IS_LABEL(text) && target != nullptr) {
    gtk_label_set_mnemonic_widget(GTK_LABEL(text), target);
  }
}

#else

void TieLabelToControl(wxStaticText*, wxWindow*) {}

#endif
