#include "crashreport/mx_lookup.h"

#include <gtest/gtest.h>
