#pragma once
// Script file handles: the runtime's files are never kept open in the operating system. Opening
// reads the whole file (save area first, then the bundle) into a growable engine buffer; reads,
// writes and seeks work on that buffer; closing a handle opened for writing writes the bytes back
// as a whole file into the save area (LoadSave::WriteFile: a temporary file renamed into place),
// so nothing reaches the disk before the close. Main thread only.
//
// The layer keeps a list of the open handles. The end of a game (end, restart, a follow-on game)
// and shut-down release every handle still open without writing it back (ReleaseOpenFiles); a
// room change closes nothing. Tables that keep handles (the script slots of the file built-ins)
// must free their slots before that release runs, in the same step (Run_EndGame, then the
// shut-down), closing with write-back those their own rules write back.
#include <cstddef>
#include <cstdint>

class IBuffer;

struct _QXFILE
{
    IBuffer* buffer;   // the file's bytes: growable, alignment 1; its used size is the file's length
    bool text;         // opened with 't': a leading byte-order mark was skipped
    char* path;        // engine heap: the name as given, written back on close; null for none
    bool writeBack;    // opened with 'w', 'a' or '+'
    _QXFILE* prevOpen; // the layer's list of open handles
    _QXFILE* nextOpen;
};

namespace LoadSave
{
// Opens `name` with a mode holding any of 't', 'r', 'w', 'a', '+' (anywhere; "rw" reads and
// writes). 'r' or 'a' load the file (save area first, then the bundle); 'w' starts empty; 'a'
// positions at the end; 't' skips a leading EF BB BF. A handle that writes keeps the loaded
// bytes as its content. Null when nothing was loaded and the mode does not write, or for a null
// name or mode.
_QXFILE* fopen(const char* name, const char* mode);
// A read-only handle over a copy of `length` bytes (null for none), with no path: it is never
// written anywhere and no byte-order mark is skipped. On the list of open handles like any other.
_QXFILE* fopen_memory(const void* bytes, size_t length);
// Writes a writing handle back (its used bytes from offset 0) and frees it. False when the
// write-back was refused or failed (the handle is freed all the same), or for null.
bool fclose(_QXFILE* file);
// Frees a handle without writing it back.
void fdiscard(_QXFILE* file);
// The position.
int64_t ftell(_QXFILE* file);
// Origin 0: max(0, offset); 1: max(0, position + offset); 2: length - min(length, max(0, offset));
// other origins leave the position. Returns the position.
int64_t fseek(_QXFILE* file, int64_t offset, int origin);
// At or past the end.
bool qxfeof(_QXFILE* file);
// At the end, or before a CR or LF.
bool qxfeoln(_QXFILE* file);
// The byte at the position as a signed byte (0xFF reads -1); at or past the end the position
// moves one further and the result is -1.
int32_t fgetc(_QXFILE* file);
// Skips white space and reads the longest number there ("C" locale text-to-double rules), never
// past the file's end. Stores it and returns the bytes used (white space included); 0 with 0.0
// stored, the position unchanged, when no number starts there.
int freadreal(_QXFILE* file, double* out);
// size x count bytes at the position; return the bytes moved. Reads stop at the end; writes grow
// the file (a gap after a seek past the end reads as zero bytes).
int64_t fread(void* dest, size_t size, size_t count, _QXFILE* file);
int64_t fwrite(const void* source, size_t size, size_t count, _QXFILE* file);
// Writes `text`, every LF not preceded by CR in the text becoming CR LF. Returns its length plus
// the LFs so expanded (0 for an empty text or a failed write).
int64_t fputs(_QXFILE* file, const char* text);

// Releases every open handle without writing it back; returns how many there were.
int ReleaseOpenFiles();
int CountOpenFiles();

// Owns a handle for a scope: a raised error (or any early return) frees it without writing it
// back. Close() writes it back.
class ScopedFile
{
public:
    explicit ScopedFile(_QXFILE* file) : m_file(file) {}
    ~ScopedFile() { fdiscard(m_file); }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    _QXFILE* get() const { return m_file; }
    explicit operator bool() const { return m_file != nullptr; }
    // fclose of the handle; false without one.
    bool Close();

private:
    _QXFILE* m_file;
};
} // namespace LoadSave
