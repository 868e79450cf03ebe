/* Stand-in libmex: the command window, commands and errors.  An error
 * unwinds out of the module with longjmp back to host_call, as MATLAB's
 * does; the module keeps no objects with destructors on that path. */
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "standin.h"

namespace {

// Jump target of the innermost host_call, null when none is running. host_call saves the outer
// value and puts it back on both exits, so calls can nest.
jmp_buf *active_call = nullptr;
std::string error_id, error_message;

std::string vformat(const char *fmt, va_list ap)
{
    // Measuring consumes an argument list, so it works on a copy and leaves ap intact for the
    // second pass. A negative length, vsnprintf's sign of a format error, yields an empty string.
    va_list ap2;
    va_copy(ap2, ap);
    const int len = vsnprintf(nullptr, 0, fmt, ap2);
    va_end(ap2);
    std::string s(len > 0 ? (size_t)len : 0, '\0');
    if (len > 0) vsnprintf(&s[0], (size_t)len + 1, fmt, ap);
    return s;
}

} // namespace

extern "C" {

int mexPrintf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const std::string s = vformat(fmt, ap);
    va_end(ap);
    host_record(HOST_PRINT, nullptr, s.size(), 0, s.c_str());
    return (int)s.size();
}

int mexEvalString(const char *command)
{
    host_record(HOST_EVAL, nullptr, 0, 0, command);
    return 0;
}

void mexErrMsgIdAndTxt(const char *id, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    error_message = vformat(fmt, ap);
    va_end(ap);
    error_id = id;
    // Logged before the jump, since nothing after longjmp runs. The temporary string is also
    // destroyed at the end of this statement, as the jump would skip its destructor.
    host_record(HOST_ERROR, nullptr, 0, 0, (error_id + "\n" + error_message).c_str());
    if (!active_call) {
        fprintf(stderr, "stand-in host: error outside a call: %s: %s\n", id,
                error_message.c_str());
        abort();
    }
    longjmp(*active_call, 1);
}

const char *host_error_id(void) { return error_id.c_str(); }
const char *host_error_message(void) { return error_message.c_str(); }

int host_call(mex_entry f, int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    jmp_buf here;
    jmp_buf *outer = active_call;
    // Taken before f runs, so whatever f allocates has a serial of at least mark. Neither mark nor
    // outer changes after setjmp, so both still hold their values after the jump.
    const size_t mark = host_mark();
    error_id.clear();
    error_message.clear();
    active_call = &here;
    if (setjmp(here) == 0) {
        f(nlhs, plhs, nrhs, prhs);
        active_call = outer;
        return 0;
    }
    active_call = outer;
    // This also destroys outputs f had already stored in plhs, so the caller must not use those
    // after a return of 1.
    host_release_since(mark);
    return 1;
}

} // extern "C"
