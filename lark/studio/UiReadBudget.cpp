/*
 * Turns the size of a file into byte limits for text, actions and widgets, then adds up what a
 * read spends against them. The three byte limits go through one routine, chargeBound, and share
 * one refusal flag: the first charge that does not fit stops charging of every kind, and nothing
 * here clears the flag. Visits are counted apart, in take, and running out of them leaves the flag
 * unset, so texts can still be charged afterwards.
 */
#include "lark/studio/UiReadBudget.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "lark/base/Log.h"
#include "lark/studio/SceneComponentData.h"

namespace larkstudio {

namespace {

// The byte count is capped before it is multiplied, so a huge size cannot overflow the sum, and a
// negative size counts as zero. For text, a 100-byte file gets 1,048,576 + 100 * 16 = 1,050,176
// bytes.
int64_t allowance(int64_t floor, int64_t perByte, int64_t fileBytes) {
    const int64_t bytes = fileBytes > 0 ? fileBytes : 0;
    const int64_t most = (std::numeric_limits<int64_t>::max() - floor) / perByte;
    return floor + (bytes < most ? bytes : most) * perByte;
}

}  // namespace

UiReadBudget::UiReadBudget(int64_t fileBytes)
    : _fileBytes(fileBytes),
      _textAllowed(allowance(kTextFloor, kTextPerFileByte, fileBytes)),
      _actionAllowed(allowance(kActionFloor, kActionPerFileByte, fileBytes)),
      _builtAllowed(allowance(kBuildFloor, kBuildPerFileByte, fileBytes)),
      _visitsAllowed(std::numeric_limits<size_t>::max()) {}

UiReadBudget::UiReadBudget(const BinaryDataDocument* document)
    : UiReadBudget(document != nullptr ? static_cast<int64_t>(document->getReadSize()) : 0) {
    // Replaces the unlimited visits of the delegated constructor; without a document the very
    // first take fails.
    _visitsAllowed = document != nullptr ? document->getNodeCount() : 0;
}

bool UiReadBudget::take() {
    if (_refused) {
        return false;
    }
    if (_cost.visits == _visitsAllowed) {
        if (!_reportedVisits) {
            _reportedVisits = true;
            lark::log("studio data: the tree visits more nodes than the document holds; reading stopped");
        }
        return false;
    }
    ++_cost.visits;
    return true;
}

size_t UiReadBudget::longTextLength(const char* value, int64_t left) {
    // The scan stops one character past what is left: with 100 left, a text of 5,000 characters
    // counts as 101, which is enough to fail the charge.
    const auto most = static_cast<size_t>(left > int64_t(kCountedInline) ? left : int64_t(kCountedInline));
    return strnlen(value, most + 1);
}

const char* UiReadBudget::number(const char* value) {
    if (_refused) {
        return "";
    }
    // A number of 64 characters is free; one of 65 is charged at its full length, not just for the
    // excess.
    return strnlen(value, kFreeNumberText + 1) <= kFreeNumberText ? value : text(value);
}

bool UiReadBudget::takeText(size_t length) {
    return chargeBound(_cost.textBytes, _textAllowed, static_cast<int64_t>(length), "hands out", "text",
                       "a text");
}

bool UiReadBudget::takeAction(size_t bytes) {
    return chargeBound(_cost.actionBytes, _actionAllowed, static_cast<int64_t>(bytes), "keeps", "actions",
                       "an action record");
}

bool UiReadBudget::takeWidget(int64_t bytes, const char* what) {
    if (!chargeBound(_cost.builtBytes, _builtAllowed, bytes, "builds", "widgets", what)) {
        return false;
    }
    // Counted only after its bytes were accepted, so a refused widget is not in the total.
    ++_cost.widgets;
    return true;
}

bool UiReadBudget::charge(int64_t bytes, const char* what) {
    return chargeBound(_cost.builtBytes, _builtAllowed, bytes, "builds", "widgets", what);
}

void UiReadBudget::refund(int64_t bytes) {
    // Clamped on both sides: a negative refund changes nothing, and a refund of 500 with 300 spent
    // leaves 0. A refusal stays in force whatever is given back.
    _cost.builtBytes -= std::min(std::max<int64_t>(bytes, 0), _cost.builtBytes);
}

bool UiReadBudget::chargeBound(int64_t& spent, int64_t allowed, int64_t amount, const char* verb,
                               const char* bound, const char* what) {
    if (_refused) {
        return false;
    }
    amount = amount > 0 ? amount : 0;
    // Subtracting cannot overflow, because spent never passes allowed, whereas spent + amount
    // could.
    if (amount <= allowed - spent) {
        spent += amount;
        return true;
    }
    _refused = true;
    // Used only in the log line, and held at the int64_t maximum when the sum would overflow.
    const int64_t total = spent > std::numeric_limits<int64_t>::max() - amount
                              ? std::numeric_limits<int64_t>::max()
                              : spent + amount;
    if (_readEnded) {
        lark::log(
            "studio data: what one read of a %lld-byte file built takes more than %lld bytes of %s by its "
            "first drawing: %s of %lld bytes would make it %lld; nothing more of it is drawn",
            static_cast<long long>(_fileBytes), static_cast<long long>(allowed), bound,
            what != nullptr ? what : "something", static_cast<long long>(amount),
            static_cast<long long>(total));
        return false;
    }
    lark::log(
        "studio data: one read of a %lld-byte file %s more than %lld bytes of %s: %s of %lld bytes would "
        "make it %lld; the read fails",
        static_cast<long long>(_fileBytes), verb, static_cast<long long>(allowed), bound,
        what != nullptr ? what : "something", static_cast<long long>(amount), static_cast<long long>(total));
    return false;
}

int binaryTextToInt(const char* text) {
    return decimalValue(text);
}

}  // namespace larkstudio
