/*
 * Ties the atlas, its file and the save policy together for the program's tick and exit. Observed
 * changes mark the policy as pending, a due policy leads to a save, and the outcome passes through
 * one filter that drops repeated messages.
 */
#include "atlas/AtlasKeeper.h"

#include "game/GameState.h"

namespace overseer {

bool SavePolicy::due(std::chrono::system_clock::time_point now) const {
    if (!pending_) return false;
    // The first change is saved at once, without waiting for an interval.
    if (!attemptedOnce_) return true;
    // A clock set back counts as due, so that saving never stops.
    return now - lastAttempt_ >= interval_ || now < lastAttempt_;
}

void SavePolicy::attempted(std::chrono::system_clock::time_point now, bool saved) {
    lastAttempt_ = now;
    attemptedOnce_ = true;
    // A failed save stays pending, so it is tried again.
    if (saved) pending_ = false;
}

AtlasKeeper::AtlasKeeper(std::filesystem::path path, std::string writerId, std::chrono::milliseconds interval)
    : atlas_(std::move(writerId)), file_(std::move(path)), policy_(interval) {}

std::string AtlasKeeper::tell(const AtlasFile::Outcome& outcome) {
    if (outcome.message.empty()) {
        // Only a silent success forgets the last message; if the same problem returns after that,
        // it is told again.
        if (outcome.ok) lastTold_.clear();
        return {};
    }
    if (outcome.message == lastTold_) return {};
    lastTold_ = outcome.message;
    return outcome.message;
}

std::string AtlasKeeper::start(std::chrono::system_clock::time_point now) { return tell(file_.load(atlas_, now)); }

std::string AtlasKeeper::save(std::chrono::system_clock::time_point now) {
    const AtlasFile::Outcome outcome = file_.save(atlas_, now);
    policy_.attempted(now, outcome.ok);
    return tell(outcome);
}

std::string AtlasKeeper::tick(const GameState& game, std::chrono::system_clock::time_point now, bool snapshotChanged) {
    if (atlas_.observe(game, now, snapshotChanged)) policy_.changed();
    if (!policy_.due(now)) return {};
    return save(now);
}

std::string AtlasKeeper::saveNow(std::chrono::system_clock::time_point now) {
    // Ignores the interval, as there may be no later tick.
    if (!atlas_.unsaved() && !policy_.pending()) return {};
    return save(now);
}

}  // namespace overseer
