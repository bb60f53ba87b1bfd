#include "module/transport/bounded_call.h"

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "core/unique_handle.h"

namespace qv {
namespace {

enum Phase { kRunning, kDone, kAbandoned };

// Shared by the waiting side and the call's thread. Whoever comes second to
// `phase` learns what the other did: the thread that finds the call
// abandoned closes everything; a waiter that finds it done takes the result.
struct PendingCall {
  BlockingCall call;
  bool ok = false;
  DWORD error = 0;
  InternetHandle made;
  std::vector<InternetHandle> handed_over;  // child first
  std::atomic<int> phase{kRunning};
  HMODULE module = nullptr;
};

// WinInet needs little stack; a reservation this size keeps an abandoned
// call cheap.
constexpr SIZE_T kStackReserve = 256 * 1024;

void RunCall(PendingCall& p) {
  try {
    p.ok = p.call(p.made);
  } catch (...) {
    p.ok = false;
  }
  p.error = p.ok ? 0 : GetLastError();
}

DWORD WINAPI CallThread(void* param) {
  HMODULE module;
  {
    std::unique_ptr<std::shared_ptr<PendingCall>> holder(static_cast<std::shared_ptr<PendingCall>*>(param));
    std::shared_ptr<PendingCall> p = std::move(*holder);
    module = p->module;
    RunCall(*p);
    if (p->phase.exchange(kDone) == kAbandoned) {
      p->made.reset();
      for (auto& h : p->handed_over) h.reset();
    }
  }
  // The code of this thread lies in the module: the last reference to it
  // goes only as the thread ends.
  FreeLibraryAndExitThread(module, 0);
}

}  // namespace

bool RunBounded(BlockingCall call, DWORD timeout_ms, std::initializer_list<InternetHandle*> in_use,
                InternetHandle& made) {
  auto p = std::make_shared<PendingCall>();
  p->call = std::move(call);
  auto finish = [&] {
    made = std::move(p->made);
    SetLastError(p->error);
    return p->ok;
  };
  KernelHandle thread;
  if (timeout_ms != INFINITE &&
      GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&CallThread), &p->module)) {
    auto param = std::make_unique<std::shared_ptr<PendingCall>>(p);
    thread.reset(
        CreateThread(nullptr, kStackReserve, CallThread, param.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (thread) {
      param.release();  // the thread owns it now
    } else {
      FreeLibrary(p->module);
    }
  }
  if (!thread) {
    RunCall(*p);
    return finish();
  }
  if (WaitForSingleObject(thread.get(), timeout_ms) == WAIT_OBJECT_0) return finish();
  for (InternetHandle* h : in_use) p->handed_over.push_back(std::move(*h));
  if (p->phase.exchange(kAbandoned) == kDone) {
    // The call ended while the wait gave up: nothing was handed over.
    auto back = p->handed_over.begin();
    for (InternetHandle* h : in_use) *h = std::move(*back++);
    return finish();
  }
  SetLastError(ERROR_INTERNET_TIMEOUT);
  return false;
}

}  // namespace qv
