#ifndef W32_COPYPROCESS_H
#define W32_COPYPROCESS_H

// A copy of the process made at the call (fork): the calling thread alone
// runs in it, over a copy of the memory as it stood, and it talks to the
// original through one channel: bytes the original sends, one answer
// back. The copy runs `run` and ends when it returns, with no clean-up of
// any kind (no destructors, no exit handlers, nothing flushed): it leaves
// the original's files, windows and display connection as they were.
//
// What `run` does must not wait for another thread of the process (none
// runs in the copy) nor for a lock another thread could have held as the
// copy was made: the caller holds what guards the state the copy uses.
// Nothing the copy does reaches the original but its answer, and a signal
// never comes of a channel whose other end went away.

#include "w32/windef.h"

struct W32_Copy;

// The copy, running run(argument); null when the system could not make it.
W32_Copy* W32_StartCopy(void (*run)(void* argument), void* argument);
// Has `forget` called in every copy as it starts, before `run`, on the
// thread that made it: to drop what the copy does not have (memory from
// W32_MapOutsideCopies the thread keeps), without giving it back. Up to
// eight; from static initialisation on.
void W32_AtCopyStart(void (*forget)());

// In the original. Sends the bytes, waiting while the copy has not taken
// those before; FALSE once the copy is gone or ended (the bytes not taken).
// One thread at a time.
BOOL W32_CopySend(W32_Copy* copy, const void* data, SIZE_T size);
// Nothing more is sent: the copy reads the end after what came.
void W32_CopyEndSending(W32_Copy* copy);
// Waits up to `milliseconds` for the copy's answer of exactly `size`
// bytes; TRUE with it, FALSE when the time ran out or the copy ended
// without it.
BOOL W32_CopyWaitAnswer(W32_Copy* copy, void* answer, DWORD size, DWORD milliseconds);
// Milliseconds since the copy was made, by the system's clock (never the
// test clock: a copy runs in real time).
DWORD W32_CopyAge(W32_Copy* copy);
// Ends the copy at once when it still runs; any thread, while another
// sends (whose send then fails).
void W32_CopyKill(W32_Copy* copy);
// Ends the copy when it still runs and lets go of the record; a copy that
// is still ending is taken back by a later call.
void W32_EndCopy(W32_Copy* copy);

// In the copy. Receives up to `size` of the bytes sent, waiting for at
// least one; 0 once the original ended its sending (or went).
DWORD W32_CopyReceive(void* data, DWORD size);
// Sends the answer; FALSE when the original is not listening any more.
BOOL W32_CopyAnswer(const void* data, DWORD size);
// Whether the calling process is such a copy.
BOOL W32_IsCopy();

#endif
