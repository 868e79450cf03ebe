/* Stand-in libmx: arrays and memory, with the host's log. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "standin.h"

// Arrays and mxMalloc blocks are kept in two registries but draw their serials from one counter,
// so a single number from host_mark splits both into older and newer. host_release_since uses that
// split to undo a failed call. Creation, destruction, allocation and freeing pass through
// host_record, which appends to the event log.
struct mxArray_tag {
    mxClassID cls;
    size_t m, n;
    bool complex, sparse;
    void *data;     /* m*n elements, or NULL when too large to hold */
    size_t serial;  /* position in the allocation order */
};

namespace {

struct Block {
    size_t size;
    size_t serial;
};

std::vector<host_event> events;
// Appending to a deque leaves existing elements in place, so the c_str pointers held in events
// stay valid until host_reset. A vector could move its strings as it grows.
std::deque<std::string> texts; /* stable storage for event texts */
std::string printed;
std::map<void *, Block> blocks;
std::map<mxArray *, size_t> arrays;
// Only ever increases, and host_reset leaves it alone, so a mark taken before a reset still
// separates old from new.
size_t serial = 0;
size_t max_bytes = HOST_MAX_BYTES;

size_t element_size(mxClassID cls)
{
    switch (cls) {
    case mxDOUBLE_CLASS: case mxINT64_CLASS: case mxUINT64_CLASS: return 8;
    case mxSINGLE_CLASS: case mxINT32_CLASS: case mxUINT32_CLASS: return 4;
    case mxINT16_CLASS: case mxUINT16_CLASS: case mxCHAR_CLASS: return 2;
    default: return 1;
    }
}

double element(const mxArray *pa, size_t i)
{
    const void *d = pa->data;
    switch (pa->cls) {
    case mxDOUBLE_CLASS: return ((const double *)d)[i];
    case mxSINGLE_CLASS: return ((const float *)d)[i];
    case mxINT8_CLASS: return ((const signed char *)d)[i];
    case mxUINT8_CLASS: case mxLOGICAL_CLASS: return ((const unsigned char *)d)[i];
    case mxINT16_CLASS: return ((const short *)d)[i];
    case mxUINT16_CLASS: case mxCHAR_CLASS: return ((const unsigned short *)d)[i];
    case mxINT32_CLASS: return ((const int *)d)[i];
    case mxUINT32_CLASS: return ((const unsigned *)d)[i];
    // Integers beyond 2^53 in magnitude may be rounded by the conversion to double.
    case mxINT64_CLASS: return (double)((const long long *)d)[i];
    case mxUINT64_CLASS: return (double)((const unsigned long long *)d)[i];
    default: return 0.0;
    }
}

} // namespace

extern "C" {

void host_record(int kind, const void *addr, size_t size, size_t size2, const char *text)
{
    const char *t = nullptr;
    if (text) {
        texts.emplace_back(text);
        t = texts.back().c_str();
        if (kind == HOST_PRINT) printed += text;
    }
    events.push_back(host_event{kind, addr, size, size2, t});
}

void host_reset(void)
{
    // Events and their texts go together, so pointers from host_event_at must not be used
    // afterwards. Live blocks and arrays stay registered.
    events.clear();
    texts.clear();
    printed.clear();
}

int host_event_count(void) { return (int)events.size(); }
const host_event *host_event_at(int i) { return &events.at((size_t)i); }
size_t host_live_blocks(void) { return blocks.size(); }
size_t host_live_arrays(void) { return arrays.size(); }
const char *host_printed(void) { return printed.c_str(); }
size_t host_mark(void) { return serial; }
void host_set_max_bytes(size_t bytes) { max_bytes = bytes < HOST_MAX_BYTES ? bytes : HOST_MAX_BYTES; }

mxArray *host_array(mxClassID cls, size_t m, size_t n, int complex, int sparse)
{
    mxArray *pa = new mxArray_tag{cls, m, n, complex != 0, sparse != 0, nullptr, serial++};
    // The size test below divides instead of multiplying, so huge dimensions cannot wrap it. At
    // the default bound of 2^28 bytes, doubles allow 2^25 = 33554432 elements, so n = 1000 gets
    // data for m up to 33554.
    const size_t es = element_size(cls);
    /* An empty array has no data, as in MATLAB: mxGetPr gives NULL. */
    if (m != 0 && n != 0 && m <= max_bytes / es / n) pa->data = calloc(m * n, es);
    arrays[pa] = pa->serial;
    host_record(HOST_CREATE, pa, m, n, nullptr);
    return pa;
}

mxArray *host_scalar(double value)
{
    mxArray *pa = host_array(mxDOUBLE_CLASS, 1, 1, 0, 0);
    *(double *)pa->data = value;
    return pa;
}

mxArray *mxCreateDoubleMatrix_700(int m, int n, mxComplexity flag)
{
    // Checked while still signed, because the cast to size_t would turn -1 into an enormous
    // dimension.
    if (m < 0 || n < 0) {
        fprintf(stderr, "stand-in host: mxCreateDoubleMatrix_700(%d, %d) has a negative size\n", m, n);
        abort();
    }
    return host_array(mxDOUBLE_CLASS, (size_t)m, (size_t)n, flag == mxCOMPLEX, 0);
}

void mxDestroyArray(mxArray *pa)
{
    if (!pa) return;
    host_record(HOST_DESTROY, pa, 0, 0, nullptr);
    // Unregistered so that host_release_since cannot destroy it a second time. The data came from
    // calloc, not mxMalloc, so blocks has no entry for it.
    arrays.erase(pa);
    free(pa->data);
    delete pa;
}

double *mxGetPr(const mxArray *pa) { return (double *)pa->data; }
size_t mxGetM(const mxArray *pa) { return pa->m; }
size_t mxGetN(const mxArray *pa) { return pa->n; }
size_t mxGetNumberOfElements(const mxArray *pa) { return pa->m * pa->n; }
int mxIsDouble(const mxArray *pa) { return pa->cls == mxDOUBLE_CLASS; }
int mxIsLogical(const mxArray *pa) { return pa->cls == mxLOGICAL_CLASS; }
int mxIsComplex(const mxArray *pa) { return pa->complex; }
int mxIsSparse(const mxArray *pa) { return pa->sparse; }

const char *mxGetClassName(const mxArray *pa)
{
    static const char *const names[] = {"unknown", "cell", "struct", "logical", "char", "void",
                                        "double", "single", "int8", "uint8", "int16", "uint16",
                                        "int32", "uint32", "int64", "uint64", "function_handle"};
    // The table follows the order of mxClassID, so the two must change together.
    return names[pa->cls <= mxFUNCTION_CLASS ? pa->cls : 0];
}

int mxIsNumeric(const mxArray *pa)
{
    // Relies on the enum order: double through uint64 are contiguous, with logical and char before
    // them and function_handle after.
    return pa->cls >= mxDOUBLE_CLASS && pa->cls <= mxUINT64_CLASS;
}

double mxGetScalar(const mxArray *pa)
{
    return pa->m * pa->n != 0 && pa->data ? element(pa, 0) : 0.0;
}

/* A request the heap cannot meet is logged and gives NULL, which no block
 * stands for (MATLAB would end the call with its out-of-memory error); the
 * 32-bit build meets this with blocks near 4 GiB. */
void *mxMalloc(size_t n)
{
    // malloc(0) may return NULL, which would look like a failure, so an empty request takes one
    // byte. The registry and log keep the requested size, 0.
    void *p = malloc(n ? n : 1);
    if (p) blocks[p] = Block{n, serial++};
    host_record(HOST_MALLOC, p, n, 0, nullptr);
    return p;
}

void mxFree(void *ptr)
{
    if (!ptr) return;
    // The lookup catches a second free as well as a foreign pointer, since a freed block has left
    // the map.
    auto it = blocks.find(ptr);
    if (it == blocks.end()) {
        fprintf(stderr, "stand-in host: mxFree of a block it never gave out (%p)\n", ptr);
        abort();
    }
    // The size is read through the iterator, so this must come before the erase.
    host_record(HOST_FREE, ptr, it->second.size, 0, nullptr);
    blocks.erase(it);
    free(ptr);
}

void host_release_since(size_t mark)
{
    // Blocks are freed here without a HOST_FREE event, while the arrays below log HOST_DESTROY
    // through mxDestroyArray. With mark = 5, serial 4 survives and serials 5 and up go.
    for (auto it = blocks.begin(); it != blocks.end();) {
        if (it->second.serial >= mark) {
            free(it->first);
            it = blocks.erase(it);
        } else {
            ++it;
        }
    }
    // Collected first because mxDestroyArray erases from arrays, which would invalidate the
    // iterator of a loop running over it.
    std::vector<mxArray *> made;
    for (auto &e : arrays)
        if (e.second >= mark) made.push_back(e.first);
    for (mxArray *pa : made) mxDestroyArray(pa);
}

} // extern "C"
