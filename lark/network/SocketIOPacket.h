// Outgoing Socket.IO packets of both protocol generations: 0.9.x texts of
// colon-separated fields, and 1.x Socket.IO packets inside Engine.IO
// messages. A packet is made for one send and turned into its text.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lark {
namespace network {

class SocketIOPacket {
public:
    enum class Version { V09x = 0, V10x = 1 };

    SocketIOPacket();
    virtual ~SocketIOPacket();

    // A packet of the version's generation with the given type name
    // ("connect", "event", "heartbeat", ...).
    static std::unique_ptr<SocketIOPacket> makePacket(const std::string& type, Version version);

    void setType(const std::string& type) { _type = type; }
    void setEndpoint(const std::string& endpoint) { _endpoint = endpoint; }
    void setEvent(const std::string& name) { _name = name; }
    void setId(const std::string& id) { _id = id; }
    // "data" asks for an acknowledgement carrying data.
    void setAck(const std::string& ack) { _ack = ack; }
    void addArgument(const std::string& argument) { _args.push_back(argument); }

    const std::string& getType() const { return _type; }

    // The type's number in the packet text (0 for a name the generation
    // does not know; 1.x: 16).
    virtual int typeNumber() const;
    // The JSON text of the event and its arguments (each a JSON string).
    virtual std::string payloadText() const;
    std::string encode() const;

protected:
    std::string _id;
    std::string _ack;
    std::string _name;
    std::vector<std::string> _args;
    std::string _endpoint;
    std::string _endpointSeparator;
    std::string _type;
    std::string _separator = ":";
    std::vector<std::string> _types;
};

class SocketIOPacketV10x : public SocketIOPacket {
public:
    SocketIOPacketV10x();
    ~SocketIOPacketV10x() override;

    int typeNumber() const override;
    std::string payloadText() const override;

private:
    std::vector<std::string> _messageTypes;
};

}  // namespace network
}  // namespace lark
