// ThrownValueText: what an error report says a thrown value (or a rejected
// promise's reason) is.
//
// A report is read by a person and printed to the log, so its text is
// bounded whatever the game threw: a message of hundreds of megabytes is cut
// and the note says how long it was; an object is shown by what it holds
// ({code: 7321, reason: "quota"}), a few properties of a few levels, never
// following a value that holds itself. Making the text runs no script: no
// getter, proxy trap, toString or toJSON of the game's is called (a getter
// shows as [getter], a proxy as [proxy]), so a report cannot fail, loop or
// change the game. Main thread, in the context's current realm.
#pragma once

#include <jsapi.h>

#include <string>

// The thrown value as text: an error's "Name: message", a string as it
// stands, a number or other primitive as script writes it, any other object
// by what it holds. At most ScriptErrorLog::kMaxMessageBytes, a cut text
// ending with the note of the full length.
std::string jsb_thrown_value_text(JSContext* cx, JS::HandleValue value);

// Whether the value is an error object (an Error or one of its kinds).
bool jsb_is_error_object(JSContext* cx, JS::HandleValue value);

// Whether an error object's message is longer than a report prints: the
// engine's own report of such an error would copy all of it.
bool jsb_error_message_is_long(JSContext* cx, JS::HandleObject error);
