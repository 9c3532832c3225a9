#include "emulator/SteemMemory.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "emulator/AtariSystemVariables.h"
#include "emulator/ContentSearch.h"
#include "emulator/EmulatorFamilies.h"
#include "emulator/RamSnapshot.h"
#include "emulator/SteemRegionRule.h"

namespace overseer {

SteemMemory::SteemMemory() : SteemMemory(&systemProcessAccess()) {}

SteemMemory::SteemMemory(std::string extraProcessName)
    : SteemMemory(&systemProcessAccess(), std::move(extraProcessName)) {}

SteemMemory::SteemMemory(ProcessAccess* access) : SteemMemory(access, std::string()) {}

SteemMemory::SteemMemory(ProcessAccess* access, std::string extraProcessName)
    : SteemMemory(access, std::move(extraProcessName), &std::cerr) {}

SteemMemory::SteemMemory(ProcessAccess* access, std::string extraProcessName, std::ostream* log)
    : SteemMemory(access, std::move(extraProcessName), log, &systemLinkClock()) {}

SteemMemory::SteemMemory(ProcessAccess* access, std::string extraProcessName, std::ostream* log, LinkClock* clock)
    : access_(access), extraProcessName_(std::move(extraProcessName)), log_(log), clock_(clock) {
    if (!attach(false)) {
        const bool sawEmulator = sawEmulator_;
        close();
        throw std::runtime_error(sawEmulator ? "Cannot find Atari memory zone in STEem."
                                             : "Cannot find or open STEem process.");
    }
}

SteemMemory::~SteemMemory() { close(); }

std::vector<const EmulatorLayout*> SteemMemory::layoutsFor(std::string_view name,
                                                           const std::vector<std::string>& modules) const {
    std::vector<const EmulatorLayout*> layouts;
    const bool named =
        !extraProcessName_.empty() && (equalIgnoringCase(name, extraProcessName_) ||
                                       std::any_of(modules.begin(), modules.end(), [this](const std::string& m) {
                                           return equalIgnoringCase(m, extraProcessName_);
                                       }));
    for (const EmulatorFamily& family : emulatorFamilies()) {
        if (named || family.claims(name, modules)) layouts.push_back(family.layout);
    }
    return layouts;
}

bool SteemMemory::attach(bool bounded) {
    close();
    access_->beginLook();
    const auto list = access_->processes();
    if (!list) return false;

    // The processes of known emulators, in list order; the classic rule is
    // tried at once in the first with a module "Steem.exe", so that a set-up it
    // finds is found with exactly the work it took before.
    // Those known to be no emulator's are passed over; those no longer listed
    // are forgotten.
    {
        std::vector<int> listed;
        listed.reserve(list->size());
        for (const ProcessEntry& entry : *list) listed.push_back(entry.processId);
        std::sort(listed.begin(), listed.end());
        std::erase_if(known_,
                      [&](const auto& k) { return !std::binary_search(listed.begin(), listed.end(), k.first); });
    }
    const auto remember = [this](const ProcessEntry& entry) {
        known_[entry.processId] = Known{entry.startTime, entry.name};
    };
    std::optional<std::size_t> firstSteem;
    for (const ProcessEntry& entry : *list) {
        const auto known = known_.find(entry.processId);
        if (known != known_.end() && known->second.startTime == entry.startTime && known->second.name == entry.name) {
            continue;
        }
        known_.erase(entry.processId);
        const ProcessHandle handle = access_->open(entry.processId);
        if (handle == kNoProcess) {
            remember(entry);
            continue;
        }
        const auto modules = access_->modules(handle);
        if (!modules) {
            access_->close(handle);
            continue;
        }
        const bool steemModule =
            std::any_of(modules->begin(), modules->end(), [](const std::string& m) { return isSteemModule(m); });
        auto layouts = layoutsFor(entry.name, *modules);
        if (!steemModule && layouts.empty()) {
            access_->close(handle);
            remember(entry);
            continue;
        }
        candidates_.push_back({handle, entry.processId, entry.name, steemModule, std::move(layouts)});
        if (steemModule && !firstSteem) {
            firstSteem = candidates_.size() - 1;
            if (auto block = findSteemRegion(*access_, handle)) {
                keep(*firstSteem);
                take(*block);
                return true;
            }
        }
    }
    sawEmulator_ = !candidates_.empty();

    // Only when the classic rule found nothing: the RAM by its content, in list
    // order, or on from where the last bounded look stopped.
    std::uint64_t budget = bounded ? kLookBudget : ContentSearch::kSearchBudget;
    std::size_t first = 0;
    SearchCursor cursor;
    if (bounded && sweep_) {
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            if (candidates_[i].processId == sweep_->processId) {
                first = i;
                cursor = sweep_->cursor;
            }
        }
    }
    sweep_.reset();
    for (std::size_t i = first; i < candidates_.size(); ++i) {
        const SearchResult result = searchByContent(
            *access_, candidates_[i].handle, candidates_[i].layouts, budget, i == first ? cursor : SearchCursor{});
        // The blocks this look met (a bounded look may not have seen the whole
        // process: a live block further on is found by the look while still).
        if (!result.blocks.empty()) {
            const RamBlock block = liveOrLowest(candidates_[i].handle, result.blocks);
            keep(i);
            take(block);
            return true;
        }
        if (result.resume) {
            sweep_ = Sweep{candidates_[i].processId, *result.resume};
            break;
        }
    }
    // An emulator without its RAM: the classic rule's process, or else the
    // first emulator's, stays open.
    if (!candidates_.empty()) keep(firstSteem.value_or(0));
    return false;
}

void SteemMemory::keep(std::size_t index) {
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        if (i != index) access_->close(candidates_[i].handle);
    }
    process_ = candidates_[index].handle;
    processName_ = candidates_[index].name;
    layouts_ = std::move(candidates_[index].layouts);
    candidates_.clear();
}

void SteemMemory::take(const RamBlock& block) {
    block_ = block;
    digests_.clear();
    lastChange_ = clock_->now();
    lastStillLook_.reset();
    stillCursor_ = SearchCursor{};
    tellAttach();
}

namespace {

// The bytes of a block that change while the emulator runs: the system
// variables (the frame counters among them) and the game's refresh rows, as
// they lie in the emulator; empty when they cannot be read.
std::vector<std::uint8_t> liveBytes(ProcessAccess& access, ProcessHandle process, const RamBlock& block) {
    std::array<RamChunk, 1 + refreshChunks.size()> ranges{};
    std::size_t count = 0;
    std::size_t total = 0;
    for (const RamChunk range : {kSystemVariables, refreshChunks[0], refreshChunks[1], refreshChunks[2]}) {
        if (range.end > block.ramSize) continue;
        ranges[count++] = range;
        total += range.length();
    }
    std::vector<std::uint8_t> bytes(total);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const RamChunk range = ranges[i];
        if (access.read(process, block.addressOf(range.start, range.length()), bytes.data() + at, range.length()) !=
            range.length()) {
            return {};
        }
        at += range.length();
    }
    return bytes;
}

std::uint64_t digest(const std::uint8_t* bytes, std::size_t length) {
    // FNV-1a: enough to tell whether bytes changed since the last read.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::size_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3u;
    return hash;
}

}  // namespace

std::optional<std::size_t> SteemMemory::firstLive(ProcessHandle process, const std::vector<RamBlock>& blocks) {
    std::vector<std::vector<std::uint8_t>> before;
    before.reserve(blocks.size());
    for (const RamBlock& block : blocks) before.push_back(liveBytes(*access_, process, block));
    // An emulator that the system did not let run for a moment has not moved
    // on yet: a few gaps are given before all count as standing still.
    for (int gap = 0; gap < kLiveGaps; ++gap) {
        clock_->wait(kLiveGap);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (before[i].empty()) continue;
            const auto after = liveBytes(*access_, process, blocks[i]);
            if (!after.empty() && after != before[i]) return i;
        }
    }
    return std::nullopt;
}

const RamBlock& SteemMemory::liveOrLowest(ProcessHandle process, const std::vector<RamBlock>& blocks) {
    if (blocks.size() == 1) return blocks.front();
    return blocks[firstLive(process, blocks).value_or(0)];
}

void SteemMemory::watch(std::size_t range, const std::uint8_t* bytes, std::size_t length) {
    if (digests_.size() <= range) digests_.resize(range + 1);
    const std::uint64_t now = digest(bytes, length);
    if (digests_[range] && *digests_[range] != now) lastChange_ = clock_->now();
    digests_[range] = now;
}

void SteemMemory::lookWhileStill() {
    const auto now = clock_->now();
    if (now - lastChange_ < kStillFor) {
        lastStillLook_.reset();
        stillCursor_ = SearchCursor{};
        return;
    }
    if (lastStillLook_ && now - *lastStillLook_ < kStillLookEvery) return;
    lastStillLook_ = now;
    access_->beginLook();
    std::uint64_t budget = kLookBudget;
    const SearchResult result = searchByContent(*access_, process_, layouts_, budget, stillCursor_);
    stillCursor_ = result.resume.value_or(SearchCursor{});
    // The block attached to first, then the others in address order.
    std::vector<RamBlock> blocks{*block_};
    for (const RamBlock& other : result.blocks) {
        if (other.address != block_->address) blocks.push_back(other);
    }
    if (blocks.size() == 1) return;
    const auto live = firstLive(process_, blocks);
    if (live && *live != 0) take(blocks[*live]);
}

void SteemMemory::tellAttach() const {
    if (log_ == nullptr) return;
    const auto found = attachment();
    if (!found) return;
    *log_ << "Found the Atari RAM in " << found->processName << " (process " << found->processId << "): layout "
          << found->layout << ", " << found->ramSize / 1024 << " KiB at 0x" << std::hex << found->address << std::dec
          << std::endl;
}

int SteemMemory::reattach() { return attach(true) ? 0 : -1; }

void SteemMemory::close() {
    for (const Candidate& candidate : candidates_) access_->close(candidate.handle);
    candidates_.clear();
    block_.reset();
    layouts_.clear();
    if (process_ == kNoProcess) return;
    access_->close(process_);
    process_ = kNoProcess;
    processName_.clear();
}

int SteemMemory::processId() const { return process_ == kNoProcess ? 0 : access_->processId(process_); }

std::optional<std::uint64_t> SteemMemory::ramAddress() const {
    if (!block_) return std::nullopt;
    return block_->address;
}

std::optional<SteemMemory::Attachment> SteemMemory::attachment() const {
    if (process_ == kNoProcess || !block_) return std::nullopt;
    return Attachment{processName_, processId(), block_->layout, block_->ramSize, block_->address};
}

unsigned SteemMemory::size() const { return kSnapshotSize; }

int SteemMemory::readAll(std::uint8_t* snapshot) { return readChunk(snapshot, 0, kSnapshotSize); }

int SteemMemory::readChunk(std::uint8_t* snapshot, unsigned start, unsigned length) {
    if (process_ == kNoProcess || !block_) return -1;
    if (start > kSnapshotSize || length > kSnapshotSize - start) return -1;
    // The part that lies in the Atari's RAM is one read; what lies past the end
    // of a smaller RAM stays zero.
    const std::uint32_t inside =
        start >= block_->ramSize ? 0 : std::min<std::uint32_t>(length, block_->ramSize - start);
    if (inside > 0) {
        if (access_->read(process_, block_->addressOf(start, inside), snapshot + start, inside) != inside) return -1;
        if (block_->reversed) std::reverse(snapshot + start, snapshot + start + inside);
    }
    std::fill(snapshot + start + inside, snapshot + start + length, std::uint8_t{0});
    // The game's rows read here tell whether the block is live.
    if (block_->checkSystemVariables) {
        for (std::size_t row = 0; row < refreshChunks.size(); ++row) {
            const RamChunk chunk = refreshChunks[row];
            if (chunk.start >= start && chunk.end <= start + length) {
                watch(1 + row, snapshot + chunk.start, chunk.length());
            }
        }
    }
    return 0;
}

bool SteemMemory::stillAttached() {
    if (process_ == kNoProcess || !block_) return false;
    if (!block_->checkSystemVariables) return true;
    std::array<std::uint8_t, kSystemVariables.length()> bytes{};
    if (access_->read(process_,
                      block_->addressOf(kSystemVariables.start, kSystemVariables.length()),
                      bytes.data(),
                      bytes.size()) != bytes.size()) {
        return false;
    }
    if (block_->reversed) std::reverse(bytes.begin(), bytes.end());
    const SystemVariables variables = SystemVariables::decode(bytes);
    if (!variables.valid() || variables.phystop != block_->ramSize) return false;
    if (block_->guardSize > 0) {
        std::array<std::uint8_t, 512> guard{};
        const std::size_t length = std::min<std::size_t>(block_->guardSize, guard.size());
        if (access_->read(process_, block_->address - length, guard.data(), length) != length) return false;
        if (!std::all_of(guard.begin(), guard.begin() + length, [](std::uint8_t b) { return b == 0xFF; })) return false;
    }
    // The frame counters lie among these bytes.
    watch(0, bytes.data(), bytes.size());
    lookWhileStill();
    return true;
}

}  // namespace overseer
