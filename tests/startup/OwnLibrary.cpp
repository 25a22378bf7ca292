// zym_test_ownlibrary: the library of zym_test_libraryprogram, which it finds beside itself. Built
// again under other names, its work named by ZYM_TEST_LIBRARY_WORK (the versions of one library).
//
// Its work is a stretch of code several pages long that the version query never runs, as a real
// library's code mostly is: a copy of the library with a page of that code unwritten still lets the
// program answer its version, and breaks a run.
#ifndef ZYM_TEST_LIBRARY_WORK
#define ZYM_TEST_LIBRARY_WORK ownLibraryWork
#endif

extern "C" __attribute__((visibility("default"))) int ZYM_TEST_LIBRARY_WORK(int value)
{
    __asm__ volatile(".rept 20480\n\tnop\n\t.endr");
    return value + 1;
}
