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

namespace overseer {

SteemMemory::SteemMemory() : SteemMemory(&systemProcessAccess()) { settle(); }

SteemMemory::SteemMemory(std::string pinnedProcess) : SteemMemory(&systemProcessAccess(), std::move(pinnedProcess)) {}

SteemMemory::SteemMemory(ProcessAccess* access) : SteemMemory(access, std::string()) {}

SteemMemory::SteemMemory(ProcessAccess* access, std::string pinnedProcess)
    : SteemMemory(access, std::move(pinnedProcess), &std::cerr) {}

SteemMemory::SteemMemory(ProcessAccess* access, std::string pinnedProcess, std::ostream* log)
    : SteemMemory(access, std::move(pinnedProcess), log, &systemLinkClock()) {}

SteemMemory::SteemMemory(ProcessAccess* access, std::string pinnedProcess, std::ostream* log, LinkClock* clock)
    : access_(access), log_(log), clock_(clock) {
    // Digits alone name a process id; anything else a name.
    if (!pinnedProcess.empty() && pinnedProcess.size() <= 9 &&
        std::all_of(pinnedProcess.begin(), pinnedProcess.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        pinnedId_ = std::stoi(pinnedProcess);
    } else {
        pinnedName_ = std::move(pinnedProcess);
    }
    if (!attach(false)) {
        const bool sawEmulator = sawEmulator_;
        close();
        throw std::runtime_error(sawEmulator ? "Cannot find Atari memory zone in STEem."
                                             : "Cannot find or open STEem process.");
    }
}

SteemMemory::~SteemMemory() { close(); }

bool SteemMemory::mayBePinned(const ProcessEntry& entry) {
    if (!pinnedId_) return true;
    if (entry.processId != *pinnedId_) return false;
    // The id names the process that had it when first seen, not a newcomer
    // that got the id after it ended.
    if (!pinnedStart_) pinnedStart_ = entry.startTime;
    return entry.startTime == *pinnedStart_;
}

bool SteemMemory::pinned(const ProcessEntry& entry, const std::vector<std::string>& modules) const {
    if (pinnedId_) return true;  // mayBePinned already admitted it
    if (pinnedName_.empty()) return true;
    return equalIgnoringCase(entry.name, pinnedName_) ||
           std::any_of(modules.begin(), modules.end(), [this](const std::string& m) {
               return equalIgnoringCase(m, pinnedName_);
           });
}

std::vector<const EmulatorFamily*> SteemMemory::familiesFor(std::string_view name,
                                                            const std::vector<std::string>& modules) const {
    // A pinned process is looked at by every family's rule.
    const bool isPinned = pinnedId_ || !pinnedName_.empty();
    std::vector<const EmulatorFamily*> families;
    for (const EmulatorFamily* family : emulatorFamilies()) {
        if (isPinned || family->claims(name, modules)) families.push_back(family);
    }
    return families;
}

bool SteemMemory::mayList(bool bounded) {
    // With no emulator there and nothing to go on with, the processes are
    // listed only when one may have been created since the last list, for a
    // few looks after that, and now and then whatever the mark says.
    const bool idle = bounded && !sawEmulator_ && !sweep_ && process_ == kNoProcess;
    const auto mark = access_->creationMark();
    if (mark && mark == lastMark_) {
        looksSinceNewcomer_ = std::min(looksSinceNewcomer_ + 1, kListAfterNewcomer + 1);
    } else {
        looksSinceNewcomer_ = 0;
    }
    lastMark_ = mark;
    const int listEvery = sawHost_ ? kListWhileHostEvery : kListEvery;
    if (idle && mark && looksSinceNewcomer_ > kListAfterNewcomer && ++looksSinceList_ < listEvery) return false;
    looksSinceList_ = 0;
    return true;
}

void SteemMemory::forgetUnlisted(const std::vector<ProcessEntry>& list) {
    std::vector<int> listed;
    listed.reserve(list.size());
    for (const ProcessEntry& entry : list) listed.push_back(entry.processId);
    std::sort(listed.begin(), listed.end());
    std::erase_if(known_, [&](const auto& k) { return !std::binary_search(listed.begin(), listed.end(), k.first); });
}

SteemMemory::Lookup SteemMemory::lookAt(const ProcessEntry& entry, bool& classicTried) {
    // Those known to be no emulator's are passed over while name and start
    // time stay the same.
    const auto known = known_.find(entry.processId);
    if (known != known_.end() && known->second.startTime == entry.startTime && known->second.name == entry.name) {
        return Lookup::PassedOver;
    }
    known_.erase(entry.processId);
    // A host is looked at again on the next look: it may load the emulator
    // meanwhile.
    const bool host = std::any_of(emulatorFamilies().begin(),
                                  emulatorFamilies().end(),
                                  [&](const EmulatorFamily* family) { return family->mayHost(entry.name); });
    sawHost_ = sawHost_ || host;
    const auto passOver = [&] {
        if (!host) known_[entry.processId] = Known{entry.startTime, entry.name};
        return Lookup::PassedOver;
    };
    if (!mayBePinned(entry)) return passOver();
    const ProcessHandle handle = access_->open(entry.processId);
    if (handle == kNoProcess) return passOver();
    const auto modules = access_->modules(handle);
    if (!modules) {
        // Asked again on the next look.
        access_->close(handle);
        return Lookup::PassedOver;
    }
    if (!pinned(entry, *modules)) {
        access_->close(handle);
        return passOver();
    }
    const ClassicRule* classic = nullptr;
    for (const EmulatorFamily* family : emulatorFamilies()) {
        const ClassicRule* rule = family->classicRule;
        if (rule != nullptr && std::any_of(modules->begin(), modules->end(), [rule](const std::string& m) {
                return rule->marksProcess(m);
            })) {
            classic = rule;
            break;
        }
    }
    auto families = familiesFor(entry.name, *modules);
    if (classic == nullptr && families.empty()) {
        access_->close(handle);
        return passOver();
    }
    candidates_.push_back({handle, entry.processId, entry.name, classic, std::move(families)});
    // The classic rule is tried at once in the first process it marks, so that
    // a set-up it finds is found with exactly the work it took before.
    if (classic != nullptr && !classicTried) {
        classicTried = true;
        classicCandidate_ = candidates_.size() - 1;
        if (auto block = classic->find(*access_, handle)) {
            keep(*classicCandidate_);
            take(*block);
            return Lookup::Attached;
        }
    }
    return Lookup::Candidate;
}

bool SteemMemory::searchCandidates(bool bounded) {
    // In list order, or on from where the last bounded look stopped.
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
        const SearchCursor from = i == first ? cursor : SearchCursor{};
        const SearchResult result =
            searchByContent(*access_, candidates_[i].handle, candidates_[i].families, budget, from);
        // The blocks this look met. The lowest is taken at once; when there
        // are others, or the look did not see the whole process, the ticks
        // that follow tell which one lives (see above).
        if (!result.blocks.empty()) {
            keep(i);
            take(result.blocks.front());
            if (result.blocks.size() > 1 || result.resume) {
                startSurvey(result.blocks, result.resume, from.stretch == 0 && from.next == 0);
            }
            return true;
        }
        if (result.resume) {
            sweep_ = Sweep{candidates_[i].processId, *result.resume};
            break;
        }
    }
    return false;
}

bool SteemMemory::attach(bool bounded) {
    if (!mayList(bounded)) return false;
    close();
    access_->beginLook();
    const auto list = access_->processes();
    if (!list) return false;

    // 1. The processes of known emulators, in list order, each opened; the
    //    classic rule is tried at once in the first it marks.
    forgetUnlisted(*list);
    classicCandidate_.reset();
    sawHost_ = false;
    bool classicTried = false;
    for (const ProcessEntry& entry : *list) {
        if (lookAt(entry, classicTried) == Lookup::Attached) return true;
    }
    sawEmulator_ = !candidates_.empty();

    // 2. Only when the classic rule found nothing: the RAM by its content.
    if (searchCandidates(bounded)) return true;
    // An emulator without its RAM: the classic rule's process, or else the
    // first emulator's, stays open.
    if (!candidates_.empty()) keep(classicCandidate_.value_or(0));
    return false;
}

void SteemMemory::keep(std::size_t index) {
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        if (i != index) access_->close(candidates_[i].handle);
    }
    process_ = candidates_[index].handle;
    processName_ = candidates_[index].name;
    families_ = std::move(candidates_[index].families);
    candidates_.clear();
}

void SteemMemory::take(const RamBlock& block) {
    block_ = block;
    digests_.clear();
    lastChange_ = clock_->now();
    lastStillLook_.reset();
    survey_.reset();
    copyFailed_ = false;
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

void SteemMemory::startSurvey(const std::vector<RamBlock>& met, std::optional<SearchCursor> cursor, bool fromStart) {
    const auto now = clock_->now();
    Survey survey;
    survey.readings.push_back({*block_, liveBytes(*access_, process_, *block_), now});
    for (const RamBlock& other : met) {
        if (other.address != block_->address) {
            survey.readings.push_back({other, liveBytes(*access_, process_, other), now});
        }
    }
    survey.cursor = cursor;
    survey.fromStart = fromStart;
    survey_ = std::move(survey);
}

void SteemMemory::advanceSurvey(bool mayEnd) {
    Survey& survey = *survey_;
    const auto now = clock_->now();
    // 1. The readings old enough are compared: the attached block first (when
    //    it changes it is the live one and the survey ends), then the others
    //    in address order (the first that changed is taken).
    for (std::size_t i = 0; i < survey.readings.size(); ++i) {
        Reading& reading = survey.readings[i];
        if (reading.compared || now - reading.at < kLiveGap) continue;
        reading.compared = true;
        if (reading.bytes.empty()) continue;
        const auto again = liveBytes(*access_, process_, reading.block);
        if (again.empty() || again == reading.bytes) continue;
        if (i == 0) {
            survey_.reset();
        } else {
            take(RamBlock(reading.block));
        }
        return;
    }
    // 2. The rest of the process is searched, kLookBudget a tick; the blocks
    //    found are read now and compared on a later tick.
    if (survey.cursor) {
        access_->beginLook();
        std::uint64_t budget = kLookBudget;
        const SearchResult result = searchByContent(*access_, process_, families_, budget, *survey.cursor);
        for (const RamBlock& block : result.blocks) {
            const bool known = std::any_of(survey.readings.begin(), survey.readings.end(), [&](const Reading& r) {
                return r.block.address == block.address;
            });
            if (!known) survey.readings.push_back({block, liveBytes(*access_, process_, block), now});
        }
        std::sort(survey.readings.begin() + 1, survey.readings.end(), [](const Reading& a, const Reading& b) {
            return a.block.address < b.block.address;
        });
        survey.cursor = result.resume;
        if (!survey.cursor && !survey.fromStart) {
            survey.cursor = SearchCursor{};
            survey.fromStart = true;
        }
    }
    // 3. Searched through and every reading compared, nothing changed: the
    //    block attached stays (or, when the caller gives them more time, the
    //    first readings are compared again later).
    if (!survey.cursor &&
        std::all_of(survey.readings.begin(), survey.readings.end(), [](const Reading& r) { return r.compared; })) {
        if (mayEnd) {
            survey_.reset();
        } else {
            for (Reading& reading : survey.readings) reading.compared = false;
        }
    }
}

void SteemMemory::settle() {
    // The search goes on to its end first; then the blocks are read again
    // after each gap, until one changed or kLiveGaps gaps have passed.
    while (survey_ && survey_->cursor) advanceSurvey(false);
    for (int gap = 0; gap < kLiveGaps && survey_; ++gap) {
        clock_->wait(kLiveGap);
        advanceSurvey(gap + 1 == kLiveGaps);
    }
}

void SteemMemory::watch(std::size_t range, const std::uint8_t* bytes, std::size_t length) {
    if (digests_.size() <= range) digests_.resize(range + 1);
    const std::uint64_t now = digest(bytes, length);
    if (digests_[range] && *digests_[range] != now) lastChange_ = clock_->now();
    digests_[range] = now;
}

void SteemMemory::lookWhileStill() {
    const auto now = clock_->now();
    if (survey_) {
        advanceSurvey();
        return;
    }
    if (now - lastChange_ < kStillFor) {
        lastStillLook_.reset();
        return;
    }
    if (lastStillLook_ && now - *lastStillLook_ < kStillLookEvery) return;
    lastStillLook_ = now;
    startSurvey({}, SearchCursor{}, true);
    advanceSurvey();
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
    survey_.reset();
    copyFailed_ = false;
    families_.clear();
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

int SteemMemory::readAll(std::uint8_t* snapshot) {
    const int result = readChunk(snapshot, 0, kSnapshotSize);
    copyFailed_ = result != 0 && block_.has_value();
    return result;
}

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
    if (process_ == kNoProcess || !block_ || copyFailed_) return false;
    // The emulator may free its region (it quits, or takes another RAM size)
    // and the system map other memory there before the process ends: what
    // stands there then is no longer the Atari's RAM.
    if (block_->markAddress) {
        std::uint8_t mark = 0;
        if (access_->read(process_, *block_->markAddress, &mark, 1) != 1 || mark != block_->markByte) return false;
    }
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
        if (!std::all_of(
                guard.begin(), guard.begin() + length, [&](std::uint8_t b) { return b == block_->guardByte; })) {
            return false;
        }
    }
    // The frame counters lie among these bytes.
    watch(0, bytes.data(), bytes.size());
    lookWhileStill();
    return true;
}

}  // namespace overseer
