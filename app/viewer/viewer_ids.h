#ifndef TALVO_APP_VIEWER_VIEWER_IDS_H
#define TALVO_APP_VIEWER_VIEWER_IDS_H

// Command ids of the viewer. "&Close" uses the toolkit's wxID_EXIT (5006);
// 0 is an ordinary command id here, not "no id".
enum {
  ID_Settings = 0,  // "&Window" -> "&Settings"
};

#endif
