// Probe: a collaborator that has its own interface now (its entry is stale).
int gone();
