#pragma once
// A count of the work handed to other threads whose outcome the main thread
// will hear of: tasks of the worker pools behind the queues, and transfers of
// the HTTP worker (for their first seconds, unless the player watches them). A replay on a fake clock asks it
// so that game time does not outrun work measured in real time.
namespace ns::BackgroundWork {
void begin();
void end();
int inFlight();
// Blocks until nothing is in flight or `seconds` of real time have passed;
// true when nothing is in flight.
bool waitIdle(double seconds);
}  // namespace ns::BackgroundWork
