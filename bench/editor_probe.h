// What the Qt benchmarks of the editor share: the state every start begins from, the wait for the
// preview pane's first paint on the surface, and the clock the whole-process figures are read on.
#pragma once

// Resets the editor's state, with the clock fixed so that every run draws the same.
void reset_editor_state();

// Runs the event loop until the preview pane, drawn, has been painted on the surface; false when
// that does not happen within a few seconds.
bool pump_until_pane_painted();

// The monotonic clock's reading in nanoseconds, which every process reads alike.
long long monotonic_ns();
