#ifndef TALVO_APP_SIMULATOR_SIMULATOR_IDS_H
#define TALVO_APP_SIMULATOR_SIMULATOR_IDS_H

// Command and control ids of the simulator's windows, each used once. 0 is
// an ordinary id here, not "no id"; the windows themselves take -1.
enum SimulatorId {
  ID_Quit = 0,                  // main window: "&File" > "&Quit"
  ID_Perceptron = 1,            // main window: "&New" > "&Perceptron"
  ID_MultiLayerPerceptron = 2,  // main window: "&New" > "&Multi Layer Perceptron"
  ID_NewInput = 3,              // Perceptron window buttons ...
  ID_DeleteInput = 4,
  ID_SetWeights = 5,
  ID_SetDesired = 6,
  ID_Train = 7,
  ID_Run = 8,
  ID_ShowDiag = 9,
  ID_PerceptronQuit = 10,
  ID_BiasValue = 11,            // ... and its two text fields
  ID_SquashValue = 12,
};

#endif
