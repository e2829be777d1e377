#pragma once
// The buffer built-ins' shared helpers and the rows defined outside Buffer_Builtins.cpp.
// Internal to the data subsystem.

#include <cstdint>

#include "runner/data/Buffer_Manager.h"
#include "runner/data/Ds_Builtins.h"

namespace data {

// Argument p_index as a buffer: the converter's message for an index outside the table,
// "Illegal Buffer Index %d" for a free slot; null (with out_index set) when either applies.
[[nodiscard]] IBuffer* ArgumentToBuffer(const RValue* p_args, int32_t p_index, int32_t* out_index = nullptr);
// r_result becomes a buffer reference (index -1 included).
void ReturnBufferRef(RValue& r_result, int32_t p_index);

// The file rows (Buffer_Files.cpp).
DS_BUILTIN(BufferSave);
DS_BUILTIN(BufferSaveExt);
DS_BUILTIN(BufferLoad);
DS_BUILTIN(BufferLoadExt);
DS_BUILTIN(BufferLoadPartial);
// The asynchronous rows (Buffer_Async.cpp).
DS_BUILTIN(BufferSaveAsync);
DS_BUILTIN(BufferLoadAsync);
DS_BUILTIN(BufferAsyncGroupBegin);
DS_BUILTIN(BufferAsyncGroupEnd);
DS_BUILTIN(BufferAsyncGroupOption);

}  // namespace data
