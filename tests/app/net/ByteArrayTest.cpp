/*
 * Checks the byte layout, the limits and the refusals of the message buffer, and of the incoming
 * and outgoing messages built on it. Numbers are stored with the high byte first, and strings
 * follow a 16-bit or 32-bit count. A frame begins with a 16-bit length, which counts the code and
 * payload but not itself, and then the 16-bit code. Reads and writes share one position, so a test
 * rewinds between filling an array and reading it. A refused read gives zero or an empty value,
 * while a failed write keeps an outgoing message from becoming a frame.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/net/ByteArray.h"
#include "app/net/MessageIn.h"
#include "app/net/MessageOut.h"
#include "tests/app/net/NetTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using lark::test::Bytes;

// Copies everything from 0 to the length, wherever the position stands.
Bytes contents(const ByteArray& array) {
    return Bytes(array.getBuffer(), array.getBuffer() + array.getLength());
}

// An array holding the bytes, positioned at 0.
struct Filled {
    explicit Filled(const Bytes& bytes) : array(new ByteArray(1024)) {
        for (uint8_t byte : bytes) array->writeByte(byte);
        // Without the rewind the first read would start behind the last byte and be refused.
        array->setPosition(0);
    }
    ~Filled() { array->release(); }
    ByteArray* operator->() const { return array; }
    ByteArray* array;
};

TEST(ByteArrayTest, NewMessageOutHoldsPlaceholderAndCodeAndSetPackageLenCountsCodeAndPayload) {
    auto* message = new MessageOut(0x1234);
    // The first two bytes are the place for the length and stay zero until setPackageLen fills
    // them.
    EXPECT_EQ(contents(*message), (Bytes{0x00, 0x00, 0x12, 0x34}));
    EXPECT_EQ(message->getPosition(), 4);
    // 0x34, the low byte of the code, is 52.
    EXPECT_EQ(message->getCharAt(3), 52);
    message->writeInt(-2);
    message->setPackageLen();
    // Eight bytes less the two of the length itself give 0x0006: two for the code and four for the
    // int.
    EXPECT_EQ(contents(*message), (Bytes{0x00, 0x06, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(message->getPosition(), 0);
    EXPECT_EQ(message->getLength(), 8);
    message->release();
}

TEST(ByteArrayTest, NumbersPassAsDecimalTextWithEveryDigit) {
    struct Case {
        const char* text;
        Bytes bytes;
        int64_t value;
    };
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; passed as text it
    // keeps its last digit.
    const Case cases[] = {
        {"-1", Bytes(8, 0xFF), -1},
        {"9007199254740993", {0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 9007199254740993LL},
        {"-9223372036854775808", {0x80, 0, 0, 0, 0, 0, 0, 0}, INT64_MIN},
    };
    for (const Case& c : cases) {
        ByteArray array(4);
        ASSERT_TRUE(array.writeNumberText(c.text)) << c.text;
        EXPECT_EQ(contents(array), c.bytes) << c.text;
        array.setPosition(0);
        EXPECT_EQ(array.readNumber(), c.value) << c.text;
    }
    lark::test::LogCapture log;
    ByteArray array(4);
    // The whole text has to be a number, so "12x" is refused despite its leading digits.
    // 9223372036854775808 is one more than INT64_MAX.
    for (const char* text : {"", "12x", "abc", "9223372036854775808", "1e21"}) {
        EXPECT_FALSE(array.writeNumberText(text)) << text;
    }
    // A refused text writes nothing, not even the digits that were readable.
    EXPECT_EQ(array.getLength(), 0);
    EXPECT_TRUE(log.contains("not a 64-bit decimal integer"));
}

TEST(ByteArrayTest, SignedAndUnsignedReadsOfTheSameBytes) {
    Filled shortBytes({0xFF, 0xFE});
    // 0xFFFE is 65534 unsigned; read as signed it is 65534 - 65536 = -2.
    EXPECT_EQ(shortBytes->readShort(), -2);
    shortBytes->setPosition(0);
    EXPECT_EQ(shortBytes->readUShort(), 65534);

    Filled intBytes({0xFF, 0xFF, 0xFF, 0xFE});
    EXPECT_EQ(intBytes->readUInt(), 4294967294u);
    intBytes->setPosition(0);
    EXPECT_EQ(intBytes->readInt(), -2);

    Filled byteBytes({0xFF, 0x02, 0x01});
    // getCharAt reads by index and leaves the position alone, so readUByte still gets the same
    // first byte.
    EXPECT_EQ(byteBytes->getCharAt(0), -1);
    EXPECT_EQ(byteBytes->readUByte(), 255);
    // Not every nonzero byte is true: 0x02 reads as false and 0x01 as true.
    EXPECT_FALSE(byteBytes->readBoolean());
    EXPECT_TRUE(byteBytes->readBoolean());
}

TEST(ByteArrayTest, ReadStringStopsAtNulAndMovesPastEveryByte) {
    Filled bytes({0x00, 0x05, 0x61, 0x62, 0x00, 0x63, 0x64});
    EXPECT_EQ(bytes->readString(), "ab");
    // The text ends at the NUL after "ab", but the position moves by the two count bytes and all
    // five counted ones, so the next field is read from the right place.
    EXPECT_EQ(bytes->getPosition(), 7);

    Filled intCounted({0x00, 0x00, 0x00, 0x02, 0x68, 0x69});
    EXPECT_EQ(intCounted->readIntString(), "hi");
    EXPECT_EQ(intCounted->getPosition(), 6);

    ByteArray written(4);
    ASSERT_TRUE(written.writeString("hello"));
    EXPECT_EQ(contents(written), (Bytes{0x00, 0x05, 'h', 'e', 'l', 'l', 'o'}));
}

TEST(ByteArrayTest, TmpFloatIsMantissaOverPowerOfTen) {
    // The mantissa 0x04D2 is 1234 and the last byte is the exponent 2: 1234 / 100 = 12.34.
    Filled hundredths({0x00, 0x00, 0x04, 0xD2, 0x02});
    EXPECT_EQ(hundredths->readTmpFloat(), 12.34f);
    // The exponent byte is signed: 0xFF is -1, and 5 divided by 10^-1 is 50.
    Filled tens({0x00, 0x00, 0x00, 0x05, 0xFF});
    EXPECT_EQ(tens->readTmpFloat(), 50.0f);
}

TEST(ByteArrayTest, SingleBytesPastAGapLeaveTheLengthWhileBlocksExtendIt) {
    ByteArray single(1024);
    ASSERT_TRUE(single.setPosition(10));
    single.writeByte(1);
    // The byte was written at 10, behind the end at 0, and such a single byte does not raise the
    // length.
    EXPECT_EQ(single.getLength(), 0);

    ByteArray block(1024);
    ASSERT_TRUE(block.setPosition(10));
    ASSERT_TRUE(block.writeString("a"));
    // Ten bytes of gap, two of count and one of text.
    EXPECT_EQ(block.getLength(), 13);

    ByteArray overwrite(1024);
    overwrite.writeInt(0x01020304);
    // Inside the data a write replaces the byte and leaves the length as it is.
    overwrite.setPosition(1);
    overwrite.writeByte(9);
    EXPECT_EQ(contents(overwrite), (Bytes{1, 9, 3, 4}));
}

TEST(ByteArrayTest, ReceivedFrameCodeIsSigned) {
    auto* frame = static_cast<uint8_t*>(std::malloc(6));
    const uint8_t bytes[] = {0x00, 0x04, 0x9C, 0x41, 0xAB, 0xCD};
    std::memcpy(frame, bytes, sizeof bytes);
    MessageIn* message = MessageIn::createWithFrame(frame, 6);
    // 0x9C41 is 40001; as a signed 16-bit number it is 40001 - 65536 = -25535.
    EXPECT_EQ(message->getCode(), -25535);
    // Reading starts behind the length and the code, at the first payload byte.
    EXPECT_EQ(message->getPosition(), 4);
    EXPECT_EQ(message->readUShort(), 0xABCD);
    message->release();

    auto* empty = new MessageIn();
    EXPECT_EQ(empty->getCode(), 0);
    EXPECT_EQ(empty->getLength(), 0);
    empty->release();
}

TEST(ByteArrayTest, ReadBytesWithoutCountTakesTheRest) {
    Filled source({1, 2, 3, 4, 5});
    source->readByte();
    ByteArray destination(4);
    destination.writeByte(9);
    // Takes the four bytes left after the first read and puts them at the destination's own
    // position, behind the 9.
    ASSERT_TRUE(source->readBytes(&destination));
    EXPECT_EQ(source->getBytesAvailable(), 0);
    EXPECT_EQ(contents(destination), (Bytes{9, 2, 3, 4, 5}));
    EXPECT_EQ(destination.getPosition(), 5);

    ByteArray copy(4);
    ASSERT_TRUE(copy.writeBytes(source.array, 1, 3));
    EXPECT_EQ(contents(copy), (Bytes{2, 3, 4}));
    // writeBytes picks its bytes by offset, so the source's position neither matters nor moves.
    EXPECT_EQ(source->getPosition(), 5);

    // An array reading into itself copies before it writes.
    Filled self({1, 2, 3});
    self->setPosition(0);
    ASSERT_TRUE(self->readBytes(self.array, 0, 3));
    EXPECT_EQ(contents(*self.array), (Bytes{1, 2, 3}));
}

TEST(ByteArrayTest, ReadsPastTheEndAreRefusedWithoutMoving) {
    lark::test::LogCapture log;
    Filled three({0x00, 0x01, 0x02});
    three->setPosition(1);
    // From position 1 only two bytes are left: too few for the int, the number and the float, yet
    // enough for the short read afterwards.
    EXPECT_EQ(three->readInt(), 0);
    EXPECT_EQ(three->readNumber(), 0);
    EXPECT_EQ(three->readTmpFloat(), 0.0f);
    EXPECT_EQ(three->getPosition(), 1);
    EXPECT_EQ(three->readShort(), 0x0102);
    EXPECT_EQ(three->readByte(), 0);
    EXPECT_FALSE(three->readBoolean());
    EXPECT_EQ(three->getPosition(), 3);
    EXPECT_TRUE(log.contains("ByteArray::readInt: 4 bytes past the end refused"));

    // A count larger than the bytes behind it, 16-bit and 32-bit.
    Filled shortCount({0x00, 0x09, 0x61});
    EXPECT_EQ(shortCount->readString(), "");
    // The two count bytes are given back too, so a refused string leaves the position where it
    // started.
    EXPECT_EQ(shortCount->getPosition(), 0);
    // Read as signed, this count would be -16 and would pass a plain check for "more than is
    // left", so it needs refusing as well.
    Filled hugeCount({0xFF, 0xFF, 0xFF, 0xF0, 0x61});
    EXPECT_EQ(hugeCount->readIntString(), "");
    EXPECT_EQ(hugeCount->getPosition(), 0);

    ByteArray destination(4);
    Filled source({1, 2});
    EXPECT_FALSE(source->readBytes(&destination, 0, 3));
    EXPECT_FALSE(source->readBytes(&destination, 5));
    EXPECT_FALSE(source->readBytes(nullptr));
    // Offset 1 with two bytes would need index 2 of a two-byte array.
    EXPECT_FALSE(destination.writeBytes(source.array, 1, 2));
    EXPECT_FALSE(destination.writeBytes(source.array, -1, 1));
    EXPECT_EQ(source->getPosition(), 0);
    EXPECT_EQ(destination.getLength(), 0);
    EXPECT_EQ(source->getCharAt(2), 0);
    EXPECT_EQ(source->getCharAt(-1), 0);
}

TEST(ByteArrayTest, NegativeAndHugePositionsAreRefused) {
    lark::test::LogCapture log;
    ByteArray array(4);
    array.writeShort(7);
    EXPECT_FALSE(array.setPosition(-1));
    // The position is 2 after the short, so -3 would land on -1, while the -2 further down lands
    // exactly on 0.
    EXPECT_FALSE(array.addPosition(-3));
    EXPECT_FALSE(array.setPosition(ByteArray::kMaxBytes + 1));
    EXPECT_EQ(array.getPosition(), 2);
    EXPECT_TRUE(log.contains("ByteArray::setPosition: -1 refused"));
    EXPECT_TRUE(array.addPosition(-2));
    EXPECT_EQ(array.readShort(), 7);
}

TEST(ByteArrayTest, WritesGrowTheBlockContiguouslyUpToTheLimit) {
    ByteArray array(1);
    for (int32_t i = 0; i < 3000; ++i) array.writeInt(i);
    EXPECT_EQ(array.getLength(), 12000);
    array.setPosition(4 * 2999);
    EXPECT_EQ(array.readInt(), 2999);
    // The int 1000 (0x03E8) starts at byte 4000 and its low byte 0xE8 comes last, so it is found
    // unmoved after the block has grown many times.
    EXPECT_EQ(array.getBuffer()[4 * 1000 + 3], 1000 & 0xFF);

    lark::test::LogCapture log;
    EXPECT_FALSE(array.writeString(std::string(70000, 'x')));
    EXPECT_TRUE(log.contains("do not fit a 16-bit count"));
    ASSERT_TRUE(array.setPosition(ByteArray::kMaxBytes - 1));
    // One byte is left below the limit and a short needs two, so nothing is written and the length
    // stays.
    array.writeShort(1);
    EXPECT_EQ(array.getLength(), 12000);
    EXPECT_TRUE(log.contains("would pass"));
}

TEST(ByteArrayTest, EndWriteTerminatesAfterTheDataAndRewinds) {
    ByteArray array(1);
    array.writeInt(0x41424344);
    array.endWrite();
    EXPECT_EQ(array.getPosition(), 0);
    EXPECT_EQ(array.getLength(), 4);
    // The terminator stands behind the data and is not counted in the length.
    EXPECT_EQ(array.getBuffer()[4], 0);
    EXPECT_EQ(array.getBufferText(), "ABCD");

    // A capacity of 0 gives an array without a block: writes are dropped and reads give zero or
    // empty values.
    ByteArray withoutBlock(0);
    withoutBlock.writeInt(5);
    withoutBlock.endWrite();
    EXPECT_FALSE(withoutBlock.hasBuffer());
    EXPECT_EQ(withoutBlock.readInt(), 0);
    EXPECT_EQ(withoutBlock.getLength(), 0);
    EXPECT_EQ(withoutBlock.getBufferText(), "");
}

TEST(ByteArrayTest, SendConsumesOnlyTheReferenceGetMessageOutHandedOut) {
    auto* handedOut = new MessageOut(5);
    handedOut->handOverToSend();
    handedOut->retain();  // the test's own, to watch the count
    std::vector<uint8_t> frame;
    // The count goes from 2 to 1 here. The send takes the reference marked by handOverToSend and
    // leaves the test's own.
    ASSERT_TRUE(consumeMessageForSend(handedOut, &frame));
    EXPECT_EQ(handedOut->getReferenceCount(), 1u);
    EXPECT_EQ(frame, (Bytes{0x00, 0x02, 0x00, 0x05}));
    // A second send of the same message has no reference left to consume.
    consumeMessageForSend(handedOut, &frame);
    EXPECT_EQ(handedOut->getReferenceCount(), 1u);
    handedOut->release();

    // A message a script constructed belongs to the autorelease pool.
    auto* constructed = new MessageOut(6);
    constructed->autorelease();
    ASSERT_TRUE(consumeMessageForSend(constructed, &frame));
    // The remaining reference is the pool's. Had the send consumed it, clearing the pool would
    // release a message already gone.
    EXPECT_EQ(constructed->getReferenceCount(), 1u);
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(ByteArrayTest, FramesLargerThanAReceiverTakesAreNotMade) {
    lark::test::LogCapture log;
    MessageOut largest(1);
    largest.writeBytes(nullptr, 0, 0);
    std::string payload(20476 - 2, 'p');
    ASSERT_TRUE(largest.writeString(payload));
    std::vector<uint8_t> frame;
    ASSERT_TRUE(largest.finishFrame(&frame));
    // 20480 bytes are 2 of length, 2 of code, 2 of string count and 20474 of text. The length
    // field holds 20478, which is 0x4FFE; one more byte of text is refused below.
    EXPECT_EQ(frame.size(), 20480u);
    EXPECT_EQ(frame[0], 0x4F);
    EXPECT_EQ(frame[1], 0xFE);

    MessageOut tooLarge(1);
    tooLarge.writeString(std::string(20476 - 1, 'p'));
    EXPECT_FALSE(tooLarge.finishFrame(&frame));
    EXPECT_TRUE(log.contains("larger than a frame"));
}

TEST(ByteArrayTest, AMessageOneOfWhoseWritesFailedMakesNoFrame) {
    // Each write leaves out bytes it was asked for; the fields after it
    // would be read by the peer as the missing one.
    struct Case {
        const char* name;
        std::function<void(MessageOut&)> failingWrite;
    };
    ByteArray shortSource(1);
    shortSource.writeShort(1);
    const Case cases[] = {
        {"writeString past 65535 bytes", [](MessageOut& m) { m.writeString(std::string(70000, 'x')); }},
        {"writeNumber of no number", [](MessageOut& m) { m.writeNumberText("12a"); }},
        {"writeNumber past 64 bits", [](MessageOut& m) { m.writeNumberText("9223372036854775808"); }},
        {"writeBytes outside the source", [&](MessageOut& m) { m.writeBytes(&shortSource, 1, 4); }},
        {"writeBytes of no source", [](MessageOut& m) { m.writeBytes(nullptr, 0, 3); }},
        {"readBytes past the source's end", [&](MessageOut& m) { shortSource.readBytes(&m, 0, 5); }},
        {"writeShort past the largest block",
         [](MessageOut& m) {
             // Only the last byte below the limit is free, so the short fails. The position then
             // returns to the end of the data, so that the next int is an ordinary write.
             m.setPosition(ByteArray::kMaxBytes - 1);
             m.writeShort(1);
             m.setPosition(m.getLength());
         }},
    };
    for (const Case& c : cases) {
        lark::test::LogCapture log;
        MessageOut message(0x0102);
        message.writeInt(7);
        c.failingWrite(message);
        // This write succeeds, and the message must still make no frame: a later success does not
        // clear an earlier failure.
        message.writeInt(9);
        std::vector<uint8_t> frame;
        EXPECT_FALSE(message.finishFrame(&frame)) << c.name;
        EXPECT_TRUE(frame.empty()) << c.name;
        // The code 0x0102 is 258 in the log line.
        EXPECT_TRUE(log.contains("message 258 lost a field that could not be written; not sent")) << c.name;
    }

    // Copies of nothing leave nothing out.
    MessageOut message(3);
    message.writeBytes(nullptr, 0, 0);
    shortSource.setPosition(2);
    shortSource.readBytes(&message, 0, 0);
    message.writeInt(9);
    std::vector<uint8_t> frame;
    ASSERT_TRUE(message.finishFrame(&frame));
    EXPECT_EQ(frame, (Bytes{0x00, 0x06, 0x00, 0x03, 0x00, 0x00, 0x00, 0x09}));
}

}  // namespace
