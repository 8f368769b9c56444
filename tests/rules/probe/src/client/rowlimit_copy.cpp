// Probe: the same constant as src/shared/rowlimit.h, written a second time.
constexpr int MaxRows = 500;
