#pragma once
// The script runtime as the rest of the runner and the compiled game see it: the value type
// `RValue` and its operators, conversions, comparison and text forms; strings, arrays, structs
// and method values; the memory manager and the garbage collector's write barrier; variables by
// slot; the built-in function and variable tables; calls, stack frames, runtime errors and
// script exceptions from compiled code; the code link record and the instance directory other
// subsystems fill in; the UTF-8 text functions the whole runner shares. The runtime's inner
// tables and its start-up, loading and per-frame controls are in Script_Host.h.
//
// Invariants: the value's reference rule lives in Value.h alone; every store of a reference into
// a collected object goes through the collector's write barrier; a script error leaves the
// runtime as it was before the failing operation.
//
// Threads: script code, values (other than string counts), the collector's bookkeeping and the
// tables run on the main thread; the memory manager and string counts may be
// used from any thread. Each header below says more.

#include "runner/script/Array_Record.h"
#include "runner/script/Asset_Kinds.h"
#include "runner/script/Buffer_Grow.h"
#include "runner/script/Builtin_Arguments.h"
#include "runner/script/Builtin_Functions.h"
#include "runner/script/Builtin_Variables.h"
#include "runner/script/Code_Calls.h"
#include "runner/script/Code_Link.h"
#include "runner/script/Code_StackTrace.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Hash_Map.h"
#include "runner/script/Instance_Directory.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Object_Base.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/String_Record.h"
#include "runner/script/Utf8_Text.h"
#include "runner/script/Value.h"
#include "runner/script/Value_Compare.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Operators.h"
#include "runner/script/Value_Temp.h"
#include "runner/script/Value_Text.h"
#include "runner/script/Variable_Access.h"
