// The talvo program: make, train, run, test and convert network files.
#include "app/talvo/talvo_main.h"

int main(int argc, char** argv) { return talvo::cli::Main(argc, argv); }
