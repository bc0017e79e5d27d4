// Where a test puts something of its own in place of the window system's
// dialogs and the program's folder: one seam for each thing the tests fake,
// and nowhere else. Each is empty as the program leaves it, standing for the
// program's own; a test puts back what it found.
#pragma once

#include <QString>

namespace platform {

class DialogSeam;

namespace test_seams {

// Where every modal dialog and message box goes (Dialogs(), forms.h);
// nullptr: the window system's own dialogs.
extern DialogSeam* dialogs;
// The folder that holds the program (ProgramFolder(), forms.h); empty: the
// executable's folder.
extern QString programFolder;
// The program that opens a web-shortcut file (WebOpenerProgram(),
// programs.h); empty: the one beside the program.
extern QString webOpener;

}  // namespace test_seams

}  // namespace platform
