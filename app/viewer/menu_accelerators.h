#ifndef TALVO_APP_VIEWER_MENU_ACCELERATORS_H
#define TALVO_APP_VIEWER_MENU_ACCELERATORS_H

class wxMenuItem;

// Takes off every keyboard accelerator the toolkit attached to `item` on
// its own. wxGTK gives an item with a stock id and no accelerator of its
// own GTK's stock accelerator, shown beside the label and active in the
// frame (Ctrl+Q for wxID_EXIT). Call once the item is in its menu bar.
// Does nothing on ports that add none.
void RemoveStockAccelerator(wxMenuItem* item);

#endif
