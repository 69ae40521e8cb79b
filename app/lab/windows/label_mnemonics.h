#ifndef TALVO_APP_LAB_LABEL_MNEMONICS_H
#define TALVO_APP_LAB_LABEL_MNEMONICS_H

class wxStaticText;
class wxWindow;

// Makes the mnemonic of `label` ("&Rate:") give the keyboard focus to
// `control`, as a label's mnemonic does in a dialog. wxGTK shows a
// label's mnemonic but ties it to no widget, so Alt and the letter would
// do nothing; this ties it to the first widget of the control that takes
// the focus. Does nothing on ports that tie labels themselves.
void TieLabelToControl(wxStaticText* label, wxWindow* control);

#endif
