// Starting the program means loading the splash window (start_up.h).
#include "app/ui/start_up.h"

int main(int argc, char** argv) { return quillet::ui::RunProgram(argc, argv); }
