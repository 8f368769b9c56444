// Probe: one definition of a pair that scripts/rules-constants lists as written twice.
constexpr int OnlyOnce = 7;
