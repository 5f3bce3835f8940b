#pragma once
// The file built-ins' module. Its finaliser runs in the shut-down order: open file handles are
// released and the asynchronous request list is emptied.

// Shut-down: every file handle still open is released without being written back (tables that
// keep handles free their slots first, closing with write-back what their rules write back), and
// every request record is unlinked, its transfer cancelled, its clean-up run and the record
// deleted, with no event.
void FINALIZE_Function_File();
