#pragma once
// Sequences: timed tracks of keys and what the rest of the runner reads of them.
//
// Threads: main thread only.

#include "runner/sequence/Sequence_Class.h"
