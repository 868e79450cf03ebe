/* Declarations of the host functions the module calls, for the MATLAB ABI
 * with 32-bit array dimensions (sizes returned as size_t).  Written for this
 * project; the stand-in libmx and libmex in this folder implement them.
 * Under Octave the module includes Octave's own mex.h instead. */
#ifndef VEMO_MEX_H
#define VEMO_MEX_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Host functions are plain imports; the entry point is the one export. */
#define VEMO_HOST_API
#if defined(_WIN32)
#define VEMO_MEX_EXPORT __declspec(dllexport)
#else
#define VEMO_MEX_EXPORT __attribute__((visibility("default")))
#endif

typedef struct mxArray_tag mxArray;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

typedef enum {
    mxUNKNOWN_CLASS = 0, mxCELL_CLASS, mxSTRUCT_CLASS, mxLOGICAL_CLASS,
    mxCHAR_CLASS, mxVOID_CLASS, mxDOUBLE_CLASS, mxSINGLE_CLASS,
    mxINT8_CLASS, mxUINT8_CLASS, mxINT16_CLASS, mxUINT16_CLASS,
    mxINT32_CLASS, mxUINT32_CLASS, mxINT64_CLASS, mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

/* libmx: arrays and memory */
VEMO_HOST_API double *mxGetPr(const mxArray *pa);
VEMO_HOST_API size_t mxGetM(const mxArray *pa);
VEMO_HOST_API size_t mxGetN(const mxArray *pa);
VEMO_HOST_API size_t mxGetNumberOfElements(const mxArray *pa);
VEMO_HOST_API double mxGetScalar(const mxArray *pa);
VEMO_HOST_API int mxIsDouble(const mxArray *pa);
VEMO_HOST_API int mxIsNumeric(const mxArray *pa);
VEMO_HOST_API int mxIsLogical(const mxArray *pa);
VEMO_HOST_API int mxIsComplex(const mxArray *pa);
VEMO_HOST_API int mxIsSparse(const mxArray *pa);
VEMO_HOST_API const char *mxGetClassName(const mxArray *pa);
VEMO_HOST_API mxArray *mxCreateDoubleMatrix_700(int m, int n, mxComplexity flag);
VEMO_HOST_API void mxDestroyArray(mxArray *pa);
VEMO_HOST_API void *mxMalloc(size_t n);
VEMO_HOST_API void mxFree(void *ptr);

/* libmex: command window and errors */
VEMO_HOST_API int mexPrintf(const char *fmt, ...);
VEMO_HOST_API int mexEvalString(const char *command);
VEMO_HOST_API void mexErrMsgIdAndTxt(const char *id, const char *fmt, ...);

#define mxCreateDoubleMatrix mxCreateDoubleMatrix_700

/* The entry point every MEX module defines. */
VEMO_MEX_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs,
                                 const mxArray *prhs[]);

#ifdef __cplusplus
}
#endif

#endif
