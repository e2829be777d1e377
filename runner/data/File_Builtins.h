#pragma once
// The text and binary file built-ins (file_text_*, file_bin_*): two tables of 31 handles each
// (1 to 31) over buffered files, so no system file stays open between calls; text files are
// written with CR LF line ends. Names go through the save-area sandbox.
//
// Threads: main thread only; the tables have no lock.

namespace data {

// Registers the file group: the file_text_* and file_bin_* built-ins in their fixed order, then
// the ini_*, file-system (file_*, directory_*, filename_*, load_csv) and zip_* built-ins.
void RegisterFileBuiltins();
// Shut-down: every binary handle is released, its file closed without being written; the
// scripts' open ini is dropped unsaved and the file search's names are freed.
void CloseAllBinaryFiles();

}  // namespace data
