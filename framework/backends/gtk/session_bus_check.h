#pragma once

// The session bus as the toolkit will meet it. GTK, WebKit and the libraries around them connect
// to the session bus with blocking calls on the main thread while the first window is built, so
// a bus that accepts connections and never answers would hold start-up for good. Before the
// toolkit starts, one private connection (authentication and the bus's Hello) must answer within
// a time limit; when it does not, or fails, the process's bus address is pointed at a socket that
// cannot exist, so every part of the program, and every helper process it starts, meets "no bus"
// at once and each feature that needs the bus fails alone, as on a desktop without one.
//
// Thread contract: call on the main thread before the toolkit starts and before any other thread
// reads the environment; blocks for at most `limit` and a short grace after it.

#include <chrono>

namespace fw::gtk {

enum class SessionBus { Answers, Dropped };

// A few seconds: a healthy bus answers in milliseconds even under load.
inline constexpr std::chrono::milliseconds kSessionBusAnswerLimit{3000};

SessionBus drop_session_bus_unless_it_answers(
    std::chrono::milliseconds limit = kSessionBusAnswerLimit);

} // namespace fw::gtk
