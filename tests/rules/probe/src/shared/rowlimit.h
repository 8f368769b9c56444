// Probe: a constant defined here and again in src/client/rowlimit_copy.cpp.
#pragma once

constexpr int kMaxRows = 500;
