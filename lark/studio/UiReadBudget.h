// What one read of an editor UI file may hand out and build, counted
// against the bytes of the file.
//
// Binary studio data keeps each text once, and any number of records may
// name it; blocks of children may be shared or overlap; zero records
// compress to almost nothing. So a read of a few kilobytes can have
// thousands of widgets copy one 1 MiB name, or thousands of frames copy one
// list of 255 tween parameters, and a walk bounded by the record count
// alone lets padding buy the work. A read is charged for what it gives out
// and builds instead:
//
//   text     every value text a reader takes (names, texts, file names,
//            font names, custom properties, action names): at most
//            kTextFloor and kTextPerFileByte for each byte of the file. A
//            number the action read parses costs nothing unless it is
//            longer than any number an editor writes (kFreeNumberText).
//   actions  what the action read keeps: each action object, action node
//            and keyframe by its size, each tween parameter by a float's;
//            at most kActionFloor and kActionPerFileByte for each byte of
//            the file. Files that compress as well as an editor's can (all
//            frames alike, thousands of empty nodes) keep some 120 to 130
//            bytes for each of theirs. The actions built from the keyframes
//            of a node that finds its widget keep about three times as
//            much again.
//   widgets  every widget the read builds and what it draws: at most
//            kBuildFloor and kBuildPerFileByte for each byte of the file.
//            Each widget needs a record of its own, but 255 alike records
//            compress to a few bytes: a 4 KB file held 65,000 panels and a
//            64 KB one could hold millions. Widgets differ tenfold in what
//            they keep (a panel some kilobytes, a scroll view tens), so
//            each is charged its class's weight (WidgetHeapWeight.h): the
//            heap a widget of the class keeps with a GL context, its GL
//            objects included, as every game reads. What a widget makes
//            to a size the file chooses is charged where it is made,
//            before it is made (lark/base/AllocationAllowance.h, which the
//            read installs): a text's texture (its text area, its font
//            size), the quads of a label's letters, the stencil a clipping
//            panel draws, the pages of a glyph atlas. What is made only on
//            the way (a text's bitmap) must fit in what is left when it is
//            made, and is given back once it is freed. The bound is what
//            2,048 panels keep and, for each byte, what a file of text
//            fields keeps for its byte (kBuildPerFileByte). An editor's
//            file spends tens of bytes on each widget (20 to 70 in the
//            benchmarks' screens, about 20 for a scroll view with its
//            options), a file of panels without options two.
//   visits   the nodes a walk of the document visits: at most its record
//            count; past that the walk stops and keeps what it read.
//
// Only the bytes a reader reads buy anything: a binary file's header and
// its body as stored (a compressed body up to the end of its stream), a
// JSON text up to its first NUL. Bytes after those are never read.
//
// Past the text, the action or the widget bound the read fails, with one
// log line that names the bound and what would have passed it: from then on
// every charge is refused, texts read as "", walks stop, nothing more is
// drawn, and the UI-file reader returns null.
//
// The widget bound outlives the read: a budget a shared_ptr owns follows
// the widgets and labels made under it until each is first drawn
// (lark/base/FirstDrawAllowance.h), so what they build then (a text laid
// out in the size a parent's percent gives it when the tree enters a
// scene) is charged to it too. Past the bound then, one line says so, and
// what the read built draws nothing more it would pay for.
//
// A JSON file cannot share a text; its reads go through the same text and
// widget bounds (its smallest widget element takes some 20 bytes, a scroll
// view's with its options some 500), with no bound on visits. Main thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lark/base/AllocationAllowance.h"
#include "lark/studio/BinaryDataDocument.h"

namespace larkstudio {

class UiReadBudget : public lark::AllocationAllowance {
public:
    static constexpr int64_t kTextFloor = 1024 * 1024;
    static constexpr int64_t kTextPerFileByte = 16;
    static constexpr int64_t kActionFloor = 4 * 1024 * 1024;
    static constexpr int64_t kActionPerFileByte = 256;
    static constexpr size_t kFreeNumberText = 64;
    // What a panel keeps with a GL context, the unit of the widget bound.
    static constexpr int64_t kPanelBytes = 4 * 1024;
    static constexpr int64_t kBuildFloor = 2048 * kPanelBytes;
    // The dearest legitimate file per byte sets it: 16,000 text fields of
    // empty options in 64 panels take 26,011 bytes of binary file and keep
    // 474 MB (each field 8 KiB, its placeholder's texture 16 KB and its
    // sprite 5 KiB), 18.2 KB a byte; 22 KiB a byte reads them with 25% to
    // spare. Records packed past what an editor writes (65,000 panels in
    // 3.7 KB) are still refused.
    static constexpr int64_t kBuildPerFileByte = 22 * 1024;

    // What a read has spent.
    struct Cost {
        int64_t textBytes = 0;
        int64_t actionBytes = 0;
        int64_t widgets = 0;
        // The widgets' weights and what they drew.
        int64_t builtBytes = 0;
        size_t visits = 0;
    };

    // A read of `fileBytes` bytes of a file that walks no records (JSON).
    explicit UiReadBudget(int64_t fileBytes);
    // A read of `document`: the bytes of its file a load reads
    // (BinaryDataDocument::getReadSize), and visits up to its record count
    // (none without a document).
    explicit UiReadBudget(const BinaryDataDocument* document);
    UiReadBudget(const UiReadBudget&) = delete;
    UiReadBudget& operator=(const UiReadBudget&) = delete;

    // Takes one visit; false once the visits are spent (with a log line the
    // first time) or the read is refused.
    bool take();

    // A value text a reader hands out: `value` while the read's text lasts,
    // "" once the read is refused (with this text, if it passed the bound).
    const char* text(const char* value) {
        return takeTexts(1, [value](size_t) { return value; }) ? value : "";
    }
    // Charges the texts textAt(0) to textAt(count - 1) at once; false once
    // the read is refused. Inline: a binary read takes every value of every
    // options node so, and nearly all of them are a few characters long.
    template <typename TextAt>
    bool takeTexts(size_t count, TextAt&& textAt) {
        const int64_t left = _refused ? -1 : _textAllowed - _cost.textBytes;
        int64_t taken = 0;
        for (size_t i = 0; i < count && taken <= left; ++i) {
            const char* text = textAt(i);
            size_t length = 0;
            while (length < kCountedInline && text[length] != '\0') {
                ++length;
            }
            if (length == kCountedInline) {
                length = longTextLength(text, left - taken);
            }
            taken += static_cast<int64_t>(length);
        }
        if (taken <= left) {
            _cost.textBytes += taken;
            return true;
        }
        return takeText(static_cast<size_t>(taken));
    }
    // The same for a text read as a number: charged only when it is longer
    // than kFreeNumberText.
    const char* number(const char* value);
    // Charges `length` bytes of text; false once the read is refused.
    bool takeText(size_t length);
    // Charges `bytes` that the action read keeps; false once the read is
    // refused.
    bool takeAction(size_t bytes);
    // Charges one widget built, `what` ("a scroll view") that keeps
    // `bytes` of heap; false once the read is refused.
    bool takeWidget(int64_t bytes, const char* what);
    // What a widget is about to make to a size the file chose (installed
    // as the thread's allocation allowance for the read); false once the
    // read is refused.
    bool charge(int64_t bytes, const char* what) override;
    // Never below nothing: a read is not paid for what it never charged.
    void refund(int64_t bytes) override;

    bool refused() const override { return _refused; }
    // The read has returned what it built: what is charged from now on is
    // built at the first layout and drawing of its widgets.
    void endRead() { _readEnded = true; }
    const Cost& cost() const { return _cost; }
    int64_t textAllowed() const { return _textAllowed; }
    int64_t actionAllowed() const { return _actionAllowed; }
    int64_t builtAllowed() const { return _builtAllowed; }
    int64_t fileBytes() const { return _fileBytes; }

private:
    static constexpr size_t kCountedInline = 16;
    // The length of a text of kCountedInline characters or more, measured
    // no further than one past `left` (a text past what is left need not be
    // measured to its end).
    static size_t longTextLength(const char* value, int64_t left);
    // Adds `amount` to `spent` when it stays within `allowed`; otherwise
    // refuses the read, with the line "<verb> more than <allowed> bytes of
    // <bound>: <what> of <amount> bytes would make it <total>".
    bool chargeBound(int64_t& spent, int64_t allowed, int64_t amount, const char* verb, const char* bound,
                     const char* what);

    int64_t _fileBytes;
    int64_t _textAllowed;
    int64_t _actionAllowed;
    int64_t _builtAllowed;
    size_t _visitsAllowed;
    Cost _cost;
    bool _refused = false;
    bool _reportedVisits = false;
    bool _readEnded = false;
};

// Calls visit(child) for each child of `node` in file order while the
// budget lasts. False when the budget ran out before the last child.
template <typename Visit>
bool forEachBinaryChild(const BinaryDataDocument* document, const BinaryDataNode* node, UiReadBudget& budget,
                        Visit&& visit) {
    if (document == nullptr || node == nullptr) {
        return true;
    }
    const BinaryDataNode* children = node->getChildren(document);
    if (children == nullptr) {
        return true;
    }
    const int count = node->getChildCount();
    for (int i = 0; i < count; ++i) {
        if (!budget.take()) {
            return false;
        }
        visit(children[i]);
    }
    return true;
}

// The decimal value of a binary text, held within the int range.
int binaryTextToInt(const char* text);

}  // namespace larkstudio
