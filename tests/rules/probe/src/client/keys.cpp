// Probe: a collaborator reaching the whole context (not listed).
struct GridContext;
void keys(GridContext& ctx);
