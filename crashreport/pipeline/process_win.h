#pragma once

// The steps of one report, run on the processing thread.

#include "crashreport/pipeline/pipeline_types_win.h"
#include "crashreport/pipeline/reporter_state_win.h"

namespace crashreport {

// One report: true only when an event cancelled the reporter's handling.
bool ProcessException(TProcessContext& context, const TFailure& failure, const TFailurePlace& place,
                      THandlerKind handlerKind, TRaiserType raiserType);

}  // namespace crashreport
