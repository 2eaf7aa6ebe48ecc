// Tells an object that nothing but the frame's pool holds it any more, as
// parking it does (the protected hook Ref::onParkedUnowned), for a holder
// that learns so later than the last release: the script host finding that
// no script can reach an object only the frame's pool holds. The object
// still dies at the frame's drain. Main thread only.
#pragma once

namespace lark {

class Ref;

class RefLetGo {
public:
    static void note(Ref* object);
};

}  // namespace lark
