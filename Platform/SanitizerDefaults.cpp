// The address sanitizer's defaults for every program of the asan build (CMakeLists.txt links this
// file into each one; the runtime reads the definition from the program itself).
// ASAN_OPTIONS in the environment is read after these and wins where it names the same option.
//
// intercept_tls_get_addr=0: the runtime records each thread's blocks of thread-local storage of
// libraries loaded at run time (the GL driver's LLVM library) and guesses a block's extent from
// the 16 bytes before it whenever the block starts 16 bytes past a page start. Under the
// sanitizer's allocator those bytes are the block's chunk header, so one run in 256 or so (the
// block's address varies with thread timing) recorded a wild range, and the leak check at exit
// crashed scanning it ("Tracer caught signal 11"). Without the record the check still scans those
// blocks: the dynamic linker allocates them from the heap, and the check takes the linker's
// allocations as roots, so a pointer held only there is not reported and a real leak still is.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
