// Probe: the face names its context (listed).
struct GridContext;
