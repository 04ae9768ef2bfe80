// The end of a program on an end signal, kept within 2 seconds of the moment its windows' thread
// stops running (whatever holds it: a display that does not answer, a wait for the database), and
// within 10 seconds of the signal whatever happens. The windows' event loop normally takes the
// signal at once, gives back what the windows hold and ends the program by the signal
// (HostSignals.cpp); a display that stopped answering can hold that thread, though, in a wait for
// the display's reply. The guard then cuts the display connection off, which ends that wait, so
// that the loop (or Qt, ending the program on a broken display) still gives back what the windows
// hold; it does so only when the X server does not answer a connection of the guard's own at once
// (a display that answers is not what holds the thread, and Qt would end the program with "The X11
// connection broke" at its next look though the server is there); and in the end it ends the program by the signal itself, unless the program is already
// giving back what it holds (vq::BeginGivingBack, EndRequest.h: the loop destroying the windows, or
// a headless script stopped and its call unwinding). A thread that goes on running has not been
// held: on a machine busy with other programs its loop takes the signal late, and is let take it.
// Each give-back is a write to the database with timeouts of its own: the guard lets it finish
// instead of ending the program at its 2 seconds (a busy machine, or another client holding the
// row, would otherwise leave a step marked as worked on), and ends it 10 seconds after the signal.
#pragma once

namespace vq {

// Made ready once, on the windows' thread, after the application object exists: the guard's thread
// waits for StartEndGuard. A program that exits (Qt does on a broken display connection) while an
// end signal is under way ends by that signal, after its windows have been destroyed.
void PrepareEndGuard();

// From the handler of the first end signal (only what a signal handler may do): the program is to
// end by `signo`, within the limits above.
void StartEndGuard(int signo);

// Whether the connection to the X server has broken (the server ended or was killed): Qt ends the
// program, through exit, at its next look at the display's events. False on other platforms and
// while the display is only slow or frozen.
bool DisplayConnectionBroken();

} // namespace vq
