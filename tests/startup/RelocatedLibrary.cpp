// zym_test_relocatedlibrary: a library whose work reads through a long table of addresses that the
// loader fills in when it loads it, and sums a long table of values that it holds from its file.
//
// The addresses are those of variables any program may take over, so each has a relocation of its
// own naming its symbol: the library's relocations run over several pages. A copy with a page of
// those relocations still zero loads, answers nothing wrong at the version query (which never does
// the work), and breaks the work off on an address never filled in. A copy with a stretch of its
// values still zero gives a wrong sum, without any error.

#define ZYM_ONE(name) __attribute__((visibility("default"))) int name = 1;
#define ZYM_ONE4(p) ZYM_ONE(p##0) ZYM_ONE(p##1) ZYM_ONE(p##2) ZYM_ONE(p##3)
#define ZYM_ONE16(p) ZYM_ONE4(p##0) ZYM_ONE4(p##1) ZYM_ONE4(p##2) ZYM_ONE4(p##3)
#define ZYM_ONE64(p) ZYM_ONE16(p##0) ZYM_ONE16(p##1) ZYM_ONE16(p##2) ZYM_ONE16(p##3)
#define ZYM_ONE256(p) ZYM_ONE64(p##0) ZYM_ONE64(p##1) ZYM_ONE64(p##2) ZYM_ONE64(p##3)

#define ZYM_AT(name) &name,
#define ZYM_AT4(p) ZYM_AT(p##0) ZYM_AT(p##1) ZYM_AT(p##2) ZYM_AT(p##3)
#define ZYM_AT16(p) ZYM_AT4(p##0) ZYM_AT4(p##1) ZYM_AT4(p##2) ZYM_AT4(p##3)
#define ZYM_AT64(p) ZYM_AT16(p##0) ZYM_AT16(p##1) ZYM_AT16(p##2) ZYM_AT16(p##3)
#define ZYM_AT256(p) ZYM_AT64(p##0) ZYM_AT64(p##1) ZYM_AT64(p##2) ZYM_AT64(p##3)

#define ZYM_V4 1, 1, 1, 1
#define ZYM_V16 ZYM_V4, ZYM_V4, ZYM_V4, ZYM_V4
#define ZYM_V64 ZYM_V16, ZYM_V16, ZYM_V16, ZYM_V16
#define ZYM_V256 ZYM_V64, ZYM_V64, ZYM_V64, ZYM_V64
#define ZYM_V1024 ZYM_V256, ZYM_V256, ZYM_V256, ZYM_V256

extern "C" {

ZYM_ONE256(zymRelocatedA)
ZYM_ONE256(zymRelocatedB)

__attribute__((visibility("default"))) int *zymRelocatedAddresses[] = {ZYM_AT256(zymRelocatedA) ZYM_AT256(zymRelocatedB)};

__attribute__((visibility("default"))) int zymRelocatedValues[] = {ZYM_V1024, ZYM_V1024, ZYM_V1024, ZYM_V1024};

__attribute__((visibility("default"))) int relocatedLibraryWork(int value)
{
    int sum = 0;
    for (int *address : zymRelocatedAddresses)
        sum += *address;
    for (int one : zymRelocatedValues)
        sum += one;
    const int expected = int(sizeof zymRelocatedAddresses / sizeof *zymRelocatedAddresses) +
                         int(sizeof zymRelocatedValues / sizeof *zymRelocatedValues);
    return sum == expected ? value + 1 : value;
}
}
