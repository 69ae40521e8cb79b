#ifndef TALVO_APP_VIEWER_SETTINGS_WINDOW_H
#define TALVO_APP_VIEWER_SETTINGS_WINDOW_H

class wxDialog;
class wxWindow;

// Opens a new, non-modal Settings window, child of `parent`, at (100, 100)
// on the screen, 200 x 300: the labels "X Dragging Scale" and "Y Dragging
// Scale" with a "0.01" text field each. Nothing reads the fields. Closing
// it only hides it, with return code wxID_CANCEL; it lives, hidden, until
// its parent goes. Returns the dialog, which belongs to the toolkit.
wxDialog* OpenSettingsWindow(wxWindow* parent);

#endif
