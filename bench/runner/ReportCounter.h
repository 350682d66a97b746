// A contact listener with a PostSolve of its own: a world that reports to it must solve island by
// island, since the listener could change what the next island sees. The benchmark and the hash
// test use it to measure and check that path on the benchmark worlds.
#ifndef KT_BENCH_REPORT_COUNTER_H
#define KT_BENCH_REPORT_COUNTER_H

#include "dynamics/ktWorldCallbacks.h"

class ReportCounter : public ktContactListener
{
public:
    void PostSolve(ktContact*, const ktContactImpulse*) override { ++reports; }

    long reports = 0; ///< PostSolve calls so far
};

#endif
