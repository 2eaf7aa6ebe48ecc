// The interface of nodes that can be started and stopped as a whole
// (particle systems).
#pragma once

namespace lark {

class PlayableProtocol {
public:
    virtual ~PlayableProtocol() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

}  // namespace lark
