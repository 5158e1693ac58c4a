#pragma once

// Counts the results browser's appearances and, at a few fixed counts, asks the platform for its rating prompt.
// Main thread.
class StoreReviewHelper {
public:
    static constexpr char counterKey[] = "StoreReviewHelperCounter";

    static void incrementCounter();
    // Asks at the sixth count and at every thirtieth.
    static void checkAndAskForReview();
    static void requestReview();
};
