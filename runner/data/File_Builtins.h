#pragma once
// The text and binary file built-ins (file_text_*, file_bin_*): two tables of 31 handles each
// (1 to 31) over buffered files, so no system file stays open between calls; text files are
// written with CR LF line ends. Names go through the save-area sandbox.
//
// Threads: main thread only; the tables have no lock.

namespace data {

// Registers the file_text_* and file_bin_* built-ins in their fixed order.
void RegisterFileBuiltins();
// Shut-down: every binary handle is released, its file closed without being written.
void CloseAllBinaryFiles();

}  // namespace data
