#ifndef TALVO_APP_LAB_LAB_IDS_H
#define TALVO_APP_LAB_LAB_IDS_H

#include <wx/defs.h>

// Command and control ids of the lab's window, each used once. Above the
// toolkit's own ids, so that no menu item is taken for a stock one (wxGTK
// would give it GTK's stock accelerator).
enum LabId {
  ID_OpenNetwork = wxID_HIGHEST + 1,  // "&File" > "&Open Network…" (Ctrl+O)
  ID_OpenData,                        // "&File" > "Open &Data…" (Ctrl+D)
  ID_SaveNetwork,                     // "&File" > "&Save Network" (Ctrl+S)
  ID_SaveNetworkAs,                   // "&File" > "Save Network &As…"
  ID_Quit,                            // "&File" > "&Quit" (Ctrl+Q)
  ID_DataXor,                         // "&Data" > the four built-in sets ...
  ID_DataCircles,
  ID_DataTwoMoons,
  ID_DataSpiral,
  ID_NoiseNone,                       // ... "&Noise" > its four levels ...
  ID_NoiseLow,
  ID_NoiseMedium,
  ID_NoiseHigh,
  ID_Rows4,                           // ... "&Rows" > its six counts
  ID_Rows16,
  ID_Rows64,
  ID_Rows256,
  ID_Rows1024,
  ID_Rows4096,
  ID_StartPause,                      // "&Train" > "&Start" / "&Pause" (F5)
  ID_Step,                            // "&Train" > "S&tep" (F10)
  ID_Reset,                           // "&Train" > "&Reset" (Ctrl+R)
  ID_Timer,                           // the window's look at the training, 40 times a second
  // Controls, in the order Tab visits them.
  ID_HiddenLayers,
  ID_Width,
  ID_HiddenWidths,
  ID_HiddenActivation,
  ID_OutputActivation,
  ID_WeightSeed,
  ID_Algorithm,
  ID_Rate,
  ID_Momentum,
  ID_EpochLimit,
  ID_TargetError,
  ID_Validation,
  ID_Patience,
  ID_Shuffle,
  ID_Seed,
  ID_BoundaryView,
  ID_RowsTable,
  ID_NetworkCanvas,
  ID_ActivationRow,
  ID_ErrorPlot,
  ID_EpochSlider,
  ID_EpochText,
};

#endif
