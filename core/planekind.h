#pragma once

// Kind of a structural plane; any other value behaves as Joint.
enum PlaneKind : int {
    Slope = 1,
    Joint = 2,
    Bedding = 3,
    Fault = 4,
};

// Verdict code; code / 10 is the class (1 stable, 3 unstable, 4 toppling).
enum StabilityState : int {
    NotEvaluated = 1,
    StableOpposite = 10,
    StableSteeper = 11,
    StableBelowFriction = 12,
    StableOutsideWindow = 13,
    StableOutsideWindowAboveFriction = 14,
    Unstable = 31,
    UnstableAboveFriction = 32,
    UnstableInWindow = 33,
    UnstableInWindowAboveFriction = 34,
    Toppling = 40,
};
