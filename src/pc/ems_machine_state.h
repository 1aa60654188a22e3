// Expanded memory that outlives the process, as it outlives a program on
// the PC until the machine is switched off.  The handles still allocated
// when a run ends, with their numbers and pages, go to the machine-state
// file "ems.state" in QEL_STATE_DIR (default $XDG_STATE_HOME/qelrun, else
// ~/.local/state/qelrun); the next run starts with them allocated.  A run
// holds the lock file "ems.lock" there from start to end; a run that finds
// it held starts with empty expanded memory and keeps nothing.  The file is
// written anew and renamed into place, so a run killed on the way leaves
// the last one whole.  Deleting it frees everything that was left behind.
#pragma once

#include <string>

namespace qel {

// Takes the lock and loads the file into the manager (which must be empty).
// A file that cannot be read as one is reported on standard error and not
// used; one that needs more pages than the manager has is not used either,
// and left as it is.
void ems_machine_state_attach();

// Writes the manager's handles to the file (none: removes it) and gives up
// the lock.  Does nothing when the run holds no lock.
void ems_machine_state_detach();

// The directory the file lives in ("" when there is none to be had).
std::string ems_state_directory();

}  // namespace qel
