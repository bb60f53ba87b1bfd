// One blocking WinInet call with a deadline that holds under every WinInet.
//
// Wine's WinInet applies no connect time-out, and closing a handle does not
// end a call blocked on it: a connect that never completes held the host's
// thread for minutes. So the call that connects (InternetOpenUrlA,
// HttpSendRequestA) runs on a thread of its own while the host's thread
// waits for it at most the deadline. A call that outlives its deadline is
// left to its thread, which is handed the handles the call works on and
// closes them, child first, when the call returns at last; the host's side
// no longer holds them, so no handle is closed twice and none is touched
// after it is closed. The thread keeps the module loaded until it ends.
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>

#include "module/transport/wininet_handle.h"

namespace qv {

// The blocking call: answers whether it succeeded; a handle it makes goes
// to `made`. It runs on another thread, so it must own copies of whatever
// it reads.
using BlockingCall = std::function<bool(InternetHandle& made)>;

// Runs `call` and waits at most `timeout_ms` (INFINITE: without a bound).
// Finished in time: answers the call's result, with its handle in `made`.
// Out of time: answers false with ERROR_INTERNET_TIMEOUT as the last error;
// the handles in `in_use` (child first) have been emptied and belong to the
// call's thread. When no thread can be had the call runs here, unbounded.
bool RunBounded(BlockingCall call, DWORD timeout_ms, std::initializer_list<InternetHandle*> in_use,
                InternetHandle& made);

}  // namespace qv
