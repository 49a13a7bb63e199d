#pragma once

// The commands of Quick Ask: three for its own page (hide, resize, submit) and one for the web
// application in window "main" (take). Each runs its caller guard first and answers the guard's
// refusal unchanged.
//
// Thread contract: free functions, run in place on the dispatcher's thread; the only shared
// state they touch is the outbox, which locks itself.

#include "framework/core/app.h"
#include "src/quick_ask/outbox.h"

#include <cstddef>
#include <string>

namespace zanto {

// The most characters (code points) a submitted text may have after trimming.
inline constexpr std::size_t kQuickAskMaxCharacters = 4000;

// Hides the bar; null.
[[nodiscard]] fw::Result<fw::Json> quick_ask_hide(const fw::CallingWindow& window,
                                                  const fw::AppHandle& app);

// The submitted text while it can still be taken, else null; the slot is emptied either way.
[[nodiscard]] fw::Result<fw::Json> quick_ask_take(const fw::CallingWindow& window,
                                                  QuickAskOutbox& outbox);

// Sets the calling window's inner size to 640 x `height` kept within 64..136 logical pixels.
// Fails with "Could not resize".
[[nodiscard]] fw::Result<fw::Json> quick_ask_resize(const fw::CallingWindow& window,
                                                    const fw::AppHandle& app, double height);

// Trims `text` of Unicode white space; refuses an empty one ("Type something to ask Kefo") or one
// of more than 4000 characters ("That's too long for Quick Ask"), leaving the bar and the outbox
// as they were. Otherwise hides the calling window, keeps the trimmed text in the outbox, brings
// window "main" forward and sends it "zanto:command" {"command": "ask-kefo"}; null.
[[nodiscard]] fw::Result<fw::Json> quick_ask_submit(const fw::CallingWindow& window,
                                                    const fw::AppHandle& app,
                                                    QuickAskOutbox& outbox,
                                                    const std::string& text);

} // namespace zanto
