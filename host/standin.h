/* The stand-in host's own interface: what tests and loaders use beyond the
 * MEX functions.  It keeps a log of every host call the module makes, in
 * order, so that a test can check allocations, frees, printed text and
 * evaluated commands. */
#ifndef VEMO_STANDIN_H
#define VEMO_STANDIN_H

#include "mex.h"

#ifdef __cplusplus
extern "C" {
#endif

enum host_kind {
    HOST_MALLOC,  /* addr, size */
    HOST_FREE,    /* addr, size of the block */
    HOST_PRINT,   /* text as printed */
    HOST_EVAL,    /* text: the command */
    HOST_CREATE,  /* addr of the array, size = rows, size2 = columns */
    HOST_DESTROY, /* addr of the array */
    HOST_ERROR    /* text: identifier, then a newline, then the message */
};

struct host_event {
    int kind;
    const void *addr;
    size_t size;
    size_t size2;
    const char *text;
};

typedef void (*mex_entry)(int nlhs, mxArray *plhs[], int nrhs,
                          const mxArray *prhs[]);

void host_reset(void);                       /* forget the log */
int host_event_count(void);
const struct host_event *host_event_at(int i);
size_t host_live_blocks(void);               /* mxMalloc blocks not yet freed */
size_t host_live_arrays(void);               /* arrays not yet destroyed */
const char *host_printed(void);              /* all mexPrintf text since reset */
void host_record(int kind, const void *addr, size_t size, size_t size2,
                 const char *text);
size_t host_mark(void);                      /* a point in the allocation order */
void host_release_since(size_t mark);        /* free blocks and arrays made after it */

/* A new array of any class, zero-filled.  An empty one has no data (NULL);
 * otherwise its data is allocated only when it holds at most
 * HOST_MAX_BYTES bytes, so arrays can declare sizes far
 * larger than the machine holds; reading such data is a fault. */
#define HOST_MAX_BYTES ((size_t)1 << 28)
void host_set_max_bytes(size_t bytes);       /* lower that bound (a fuzzer's budget) */
mxArray *host_array(mxClassID cls, size_t m, size_t n, int complex, int sparse);
mxArray *host_scalar(double value);          /* 1 x 1 real double */

/* Calls f as MATLAB does.  Returns 0, or 1 when f raised an error through
 * mexErrMsgIdAndTxt; the host then frees what the call allocated. */
int host_call(mex_entry f, int nlhs, mxArray *plhs[], int nrhs,
              const mxArray *prhs[]);
const char *host_error_id(void);             /* of the last failed call */
const char *host_error_message(void);

#ifdef __cplusplus
}
#endif

#endif
