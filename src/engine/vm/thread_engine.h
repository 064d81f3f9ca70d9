// Script threads inside the VM. Each thread is an OS thread with its own VM
// state (value stack, frames, error block, sequences, memvars and the states
// registered with registerThreadState), but only the thread that holds the
// engine runs engine code. The holder hands the engine over only at safe
// points: a blocking wait, or every so many loop turns and calls while others
// wait. Each hand-over saves the leaving thread's globals and installs the
// arriving thread's, so the rest of the engine (reference counts, the cycle
// collector, the symbol table) stays single-threaded.
//
// Everything here except the lock's own mutex is read and written only by the
// thread holding the engine.
#pragma once

#include <pthread.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "vm_internal.h"

namespace xb {

struct ThreadRec {
  int number = 0;                 // HB_THREADID: 1 is the main thread
  uint64_t serial = 0;            // start order, for the stop at the end of a run
  bool isMain = false;
  VmState* vm = nullptr;
  MemvarThreadState* memvars = nullptr;
  std::vector<void*> slots;       // registered per-thread states, while not running
  pthread_t os{};
  bool osRunning = false;         // an OS thread still to be joined
  bool finished = false;
  bool joined = false, detached = false;
  bool blocked = false;           // in a blocking wait
  bool blockedForever = false;    // in a wait without a time limit
  std::atomic<bool> quitAsked{false};
  bool quitDelivered = false;     // the quit request has been made in the thread's VM
  Value start;                    // block or symbol
  std::vector<Value> params;
  Value result;
  NativeObj* handle = nullptr;    // the script's handle object while one exists
};

// The running thread; the main thread's record is made on first use.
ThreadRec* currentThread();
// Starts a thread running `start` (a block or a function symbol) with
// `params`; attrs are the HB_THREAD_* inheritance flags. Null when the OS
// refuses a thread.
std::shared_ptr<ThreadRec> threadStart(Value start, std::vector<Value> params, int attrs);
// The script's handle of a thread (one object per thread while referenced),
// and the thread behind a handle (null for other values).
Value threadHandle(ThreadRec* r);
ThreadRec* threadOfValue(const Value& v);
// Script threads other than the main one that have not ended.
std::vector<ThreadRec*> liveThreads();
// Threads with a VM state (the main one included) and those of them not
// blocked in a wait.
void countThreads(int& stacks, int& running);
// Joins the OS thread of an ended thread.
void reapThread(ThreadRec* r);

// Gives the engine up until ready() holds (it is checked with the engine
// held), `timeout` seconds pass (< 0: no limit) or this thread is asked to
// quit. True when ready() held. A wait that nobody could ever end (every
// other thread waits without a limit too) makes the main thread's wait
// return false instead of hanging.
bool waitUntil(const std::function<bool()>& ready, double timeout, bool ignoreQuit = false);
// Wakes every waiting thread to check its condition again.
void signalEvent();
// Asks a thread to quit; it stops at its next safe point or wait.
void askQuit(ThreadRec* r);

// Run when a thread ends, with its state still installed (releases the
// mutexes it holds).
void mutexesReleaseOwnedBy(ThreadRec* r);

}  // namespace xb
