#pragma once

// The report pipeline: one report at a time, built on a processing thread
// that is started with the reporter and waits for work, while the thread
// that failed waits (the main thread keeps its windows painted).

#include <windows.h>

#include "crashreport/pipeline/pipeline_types_win.h"
#include "crashreport/pipeline/reporter_state_win.h"

namespace crashreport {

// Hands the failure to the processing thread and waits. True when nothing
// was reported (inactive, a report already running on this thread, options
// inactive) or an event cancelled the handling.
bool DispatchException(const TFailure& failure, const TFailurePlace& place,
                       THandlerKind handlerKind, TRaiserType raiserType);

// Starts the processing thread of the state (its events made); false when
// it could not start. Stopping waits for it to end.
bool StartProcessingThread(TReporterState& state);
void StopProcessingThread(TReporterState& state);

}  // namespace crashreport
