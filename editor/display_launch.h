// Show on Display: the display program started on the current file in a window of its own, which
// reads the file again after each save, so that the text is seen as the wall shows it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

constexpr const char* kDisplayProgram = "yorvane-show";

// --- State -------------------------------------------------------------------------------
extern pid_t display_pid;          // the display this editor started and that still runs; 0: none
extern std::string display_file;   // the file it shows

// The program to start: kDisplayProgram beside the running editor when it is there and may be
// run, else the bare name, which is looked up on PATH.
std::string display_program();
// The display's command line for a file: the program, "--window", "--" and the name, each its
// own argument (no shell reads it).
std::vector<std::string> display_arguments(const std::string& program, const std::string& file);
// Starts the display on the file; "" when started, else why not (the system's reason). A display
// this editor started before goes first unless it shows that file already.
std::string display_start(const std::string& file);
// Collects a display that has ended (at each tick), so that none is left a zombie.
void display_reap();
// Ends the display this editor started. For the editor's end and for tests.
void display_stop();
