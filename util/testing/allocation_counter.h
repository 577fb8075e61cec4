// For the library's allocation-failure tests: every allocation of jansson
// and of C++ (the global operator new, in all its forms) passes one counter,
// which can fail the N-th and knows how many blocks are still held.
#ifndef VELMARUTILS_ALLOCATION_COUNTER_H_
#define VELMARUTILS_ALLOCATION_COUNTER_H_

#include <cstddef>

// Counts from zero, with the `fail_at`-th allocation from now failing (0:
// none). Only blocks made while counting are held; only their release, also
// while counting, lets them go.
void start_counting(size_t fail_at);
// Counts on from zero, with the `fail_at`-th allocation from now failing (0:
// none); the blocks held stay held.
void fail_from_now(size_t fail_at);
// Neither counts nor fails until start_counting or resume_counting; the
// blocks held stay held.
void pause_counting();
void resume_counting();
// Allocations asked for since start_counting, the failed one included.
size_t allocations_made();
// Blocks made while counting and not yet released.
long blocks_held();

// Hands jansson the counter's malloc and free; before any test uses jansson,
// so that every block it frees came from the counter's malloc.
void count_jansson_allocations();

#endif  // VELMARUTILS_ALLOCATION_COUNTER_H_
