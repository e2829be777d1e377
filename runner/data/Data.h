#pragma once
// Data structures, buffers and files: the ds_* containers (lists, maps, grids, stacks, queues,
// priority queues) with their tables, handles and text form, JSON for values and container trees,
// the ini files (`options.ini` and the scripts' ini built-ins), the binary buffers scripts create
// with their table and built-ins, the checksums and digests (CRC-32, MD5, SHA-1), the base64
// codec, the host's paths (the executable, the game's folder, the save area), the save-area
// sandbox, CSV files, secure map files, zip archives unpacked into the save area, and the
// asynchronous event records with the asynchronous buffer saves and loads. The
// binary buffer interface `IBuffer` that values serialise through belongs to the script runtime
// (Script.h); the buffers scripts create implement it here. Every table of the subsystem lives in
// its owner (`DataSystem`, Data_Owner.h).
//
// Invariants: a script reaches a container only through a handle checked against its table;
// outside text (container text forms, ini files) never corrupts a container: a malformed text
// is refused or skipped.
//
// Threads: lists, maps and their tables may be used from other threads under "DsMutex"; the
// other containers are main-thread only; an ini file has no lock and serves one thread at a time.

#include "runner/data/Async_Event.h"
#include "runner/data/Base64.h"
#include "runner/data/Buffer_Manager.h"
#include "runner/data/Buffered_File.h"
#include "runner/data/Csv_File.h"
#include "runner/data/Data_Owner.h"
#include "runner/data/Ds_Map_Secure.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/File_Builtins.h"
#include "runner/data/File_Sandbox.h"
#include "runner/data/Hash_Digest.h"
#include "runner/data/Host_Paths.h"
#include "runner/data/Ini_File.h"
#include "runner/data/Json_Convert.h"
#include "runner/data/Path_Allow.h"
#include "runner/data/Zip_Archive.h"
