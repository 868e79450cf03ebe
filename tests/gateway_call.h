// Calls of the MATLAB-ABI module as MATLAB makes them: dlopen (LoadLibrary
// on Windows), look up mexFunction, call it through the stand-in host with
// arrays of its libmx.
#ifndef VEMO_TEST_GATEWAY_CALL_H
#define VEMO_TEST_GATEWAY_CALL_H

#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <vector>

#include "problem.h"
#include "standin.h"

#ifndef VEMO_MODULE
#error "VEMO_MODULE must name the module to load"
#endif

inline mex_entry load_module()
{
    static mex_entry entry = [] {
#ifdef _WIN32
        HMODULE h = LoadLibraryA(VEMO_MODULE);
        if (!h) ADD_FAILURE() << "LoadLibrary(" VEMO_MODULE ") failed: error " << GetLastError();
        return h ? (mex_entry)(void (*)(void))GetProcAddress(h, "mexFunction") : nullptr;
#else
        void *h = dlopen(VEMO_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!h) ADD_FAILURE() << dlerror();
        return h ? (mex_entry)dlsym(h, "mexFunction") : nullptr;
#endif
    }();
    return entry;
}

inline mxArray *matrix(int m, int n, const double *data)
{
    mxArray *a = host_array(mxDOUBLE_CLASS, (size_t)m, (size_t)n, 0, 0);
    for (size_t i = 0; i < (size_t)m * n; i++) mxGetPr(a)[i] = data[i];
    return a;
}

// The eight inputs of one call, owned by the test.
struct Call {
    std::vector<mxArray *> in;
    mxArray *out[2] = {nullptr, nullptr};
    Call(const Problem &P, double mut, double k, double err, double verbose)
    {
        in = {matrix(P.m, P.p, P.D.data()), matrix(P.m, P.n, P.X.data()),
              matrix(P.p, P.n, P.DtX.data()), matrix(P.p, P.p, P.G.data()),
              host_scalar(mut), host_scalar(k), host_scalar(err), host_scalar(verbose)};
    }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
    ~Call()
    {
        for (mxArray *a : in) mxDestroyArray(a);
        for (mxArray *a : out) mxDestroyArray(a);
    }
    // Runs the module; returns 0 or 1 (an error), with the log starting here.
    int run(int nlhs = 2, int nrhs = 8)
    {
        host_reset();
        return host_call(load_module(), nlhs, out, nrhs, (const mxArray **)in.data());
    }
    void replace(int i, mxArray *a)
    {
        mxDestroyArray(in[(size_t)i]);
        in[(size_t)i] = a;
    }
};

#endif
