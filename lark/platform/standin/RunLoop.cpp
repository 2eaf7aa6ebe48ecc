/*
 * Drives the main thread in turns: wait for the pacer, poll the openers, run posted work, poll the
 * sources, refresh the display links. Callbacks may change the lists while a turn walks them, so
 * each walk uses a copy or an index and checks that an entry still counts before using it. Posted
 * work is the part shared between threads, and one mutex guards both of its queues. Sources,
 * openers and links are held as plain pointers, so their owners must remove them before destroying
 * them.
 */
#include "lark/platform/standin/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "lark/platform/standin/DisplayLink.h"

namespace lark {
namespace standin {

RunLoop* RunLoop::getMain() {
    static RunLoop mainLoop;
    return &mainLoop;
}

void RunLoop::addSource(RunLoopSource* source) {
    if (source != nullptr && std::find(_sources.begin(), _sources.end(), source) == _sources.end()) {
        _sources.push_back(source);
    }
}

void RunLoop::removeSource(RunLoopSource* source) {
    _sources.erase(std::remove(_sources.begin(), _sources.end(), source), _sources.end());
}

void RunLoop::addTurnOpener(RunLoopSource* opener) {
    if (opener != nullptr && std::find(_openers.begin(), _openers.end(), opener) == _openers.end()) {
        _openers.push_back(opener);
    }
}

void RunLoop::removeTurnOpener(RunLoopSource* opener) {
    _openers.erase(std::remove(_openers.begin(), _openers.end(), opener), _openers.end());
}

void RunLoop::addDisplayLink(DisplayLink* link) {
    if (link == nullptr) {
        return;
    }
    // A link that is already scheduled keeps its place and its serial; a second entry would
    // refresh it twice per turn.
    for (const ScheduledLink& entry : _links) {
        if (entry.link == link) {
            return;
        }
    }
    _links.push_back({link, _nextSerial++});
}

void RunLoop::removeDisplayLink(DisplayLink* link) {
    _links.erase(std::remove_if(_links.begin(), _links.end(),
                                [link](const ScheduledLink& entry) { return entry.link == link; }),
                 _links.end());
}

// Both pointer and serial must match. If a link with serial 4 is destroyed and a new one at the
// same address is scheduled with serial 5, the copied entry with serial 4 no longer matches, and
// the new link waits for the next turn.
bool RunLoop::isScheduled(const ScheduledLink& entry) const {
    for (const ScheduledLink& current : _links) {
        if (current.link == entry.link && current.serial == entry.serial) {
            return true;
        }
    }
    return false;
}

uint64_t RunLoop::run(uint64_t maxTurns) {
    // The flag is cleared on entry, so a stop() made before run() has no effect on it.
    _stopRequested = false;
    uint64_t turns = 0;
    while (!_stopRequested && (maxTurns == 0 || turns < maxTurns)) {
        // Openers are left out of this test: they only precede other work and do not keep the loop
        // alive by themselves.
        if (_links.empty() && _sources.empty() && getPendingPerformCount() == 0) {
            break;
        }
        runOnce();
        ++turns;
    }
    _stopRequested = false;
    return turns;
}

void RunLoop::runOnce() {
    _pacer.waitForRefresh();
    pollEach(_openers);
    runPendingPerforms();
    pollEach(_sources);
    const std::vector<ScheduledLink> links = _links;
    for (const ScheduledLink& entry : links) {
        // A link removed (and perhaps destroyed) earlier in this turn is
        // skipped; one scheduled during the turn waits for the next.
        if (isScheduled(entry)) {
            entry.link->refresh();
        }
    }
}

void RunLoop::pollEach(const std::vector<RunLoopSource*>& current) {
    // A copy: a source or a link target may add or remove links and
    // sources; one removed meanwhile is not polled.
    const std::vector<RunLoopSource*> polled = current;
    for (RunLoopSource* source : polled) {
        // `current` refers to the live member list, so this sees removals made by earlier polls.
        // The pointer is only compared until it is found, as its object may be gone.
        if (std::find(current.begin(), current.end(), source) != current.end()) {
            source->poll();
        }
    }
}

void RunLoop::performOnNextTurn(const void* owner, std::function<void()> work) {
    if (!work) {
        return;
    }
    std::lock_guard<std::mutex> lock(_performMutex);
    _performs.push_back({owner, std::move(work)});
}

void RunLoop::cancelPerforms(const void* owner) {
    std::lock_guard<std::mutex> lock(_performMutex);
    const auto matches = [owner](const Perform& perform) { return perform.owner == owner; };
    _performs.erase(std::remove_if(_performs.begin(), _performs.end(), matches), _performs.end());
    // Entries of the turn now running stay in place (the walk holds their
    // indices) and are emptied instead.
    for (Perform& perform : _performsRunning) {
        if (perform.owner == owner) {
            perform.work = nullptr;
        }
    }
}

// Counts only work waiting for a coming turn; entries already moved to the running list are not
// included.
std::size_t RunLoop::getPendingPerformCount() const {
    std::lock_guard<std::mutex> lock(_performMutex);
    return _performs.size();
}

void RunLoop::runPendingPerforms() {
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        if (_performs.empty()) {
            return;
        }
        // The running list was emptied at the end of the last walk, so the swap leaves _performs
        // empty for new posts, and work that posts itself again cannot keep this turn going for
        // ever.
        _performsRunning.swap(_performs);
    }
    // Work posted by these runs waits for the next turn.
    for (std::size_t i = 0;; ++i) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(_performMutex);
            // The size is read under the lock at each step, and clearing the list here ends the
            // walk.
            if (i >= _performsRunning.size()) {
                _performsRunning.clear();
                break;
            }
            // The work is moved out and called after the lock is released, so it may itself call
            // performOnNextTurn or cancelPerforms without deadlock. A cancel that comes after this
            // move no longer stops it.
            work = std::move(_performsRunning[i].work);
        }
        // Work is empty here when cancelPerforms struck the entry during this turn.
        if (work) {
            work();
        }
    }
}

double RunLoop::now() const {
    if (_clock) {
        return _clock();
    }
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace standin
}  // namespace lark
