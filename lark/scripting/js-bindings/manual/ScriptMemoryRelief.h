// What the script host gives back when the texture limit would refuse
// while script runs: objects a script made and dropped in the same frame
// (a render texture per loop pass, a picture read and let go) are held only
// by the frame's pool until the drain, and no script can reach them any
// more once their script objects are garbage.
//
// Installed at the context's start, removed with it. Asked on the script's
// thread inside a script call only: the objects the frame's pool alone
// holds have their script objects held weakly for one full collection;
// those the collection takes are told they are let go (RefLetGo), which
// gives back what they hold of the limit (a texture's GL storage, a render
// texture's pixels, an image's pixels); the others are held again. The
// objects themselves still die at the frame's drain.
#pragma once

namespace ScriptMemoryRelief {

void install();
void remove();

}  // namespace ScriptMemoryRelief
