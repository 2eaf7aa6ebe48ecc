// The voice file conversions, byte by byte against hand-laid headers, and
// against independent tools: ffmpeg's own AMR-NB decoder, sox (AMR through
// opencore) and Python's wave module.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/ios/voice/AmrFrameTable.h"
#include "app/ios/voice/VoiceConverter.h"
#include "tests/app/voice/VoiceSignals.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {
namespace {

// Writes small WAV, AMR and PCM files into a temporary folder, converts them and checks the frame
// count, the output's bytes and whether an output exists at all. Most AMR input comes from the
// project's own encoder, fed with the speech-like signal, so the sizes follow from 160 samples and
// 32 bytes a frame. Refused input must give 0 frames and no file, which is why loops delete the
// previous output first. Tests that need ffmpeg or sox skip themselves where the tool is absent.
class VoiceConverterTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return _dir / name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        writeFile(path(name), bytes);
        return path(name);
    }
    // An AMR file of `frames` mode-7 frames made by our encoder.
    std::string amrOf(const std::string& name, size_t frames) const {
        const std::string wav = write(name + ".src.wav", wavBytes(speechLikeSamples(frames * 160)));
        // A frame covers 160 samples, 20 ms at 8000 Hz, so the source holds exactly as many
        // samples as the frames asked for. The source WAV stays in the folder beside the result,
        // which matters to a test that lists the folder.
        EXPECT_EQ(pelu::convertWavToAmr(wav, path(name), 1, 16), static_cast<int>(frames));
        return path(name);
    }
    std::vector<std::string> folder() const { return listDirectory(_dir.path()); }

    TempDir _dir{"voice-convert"};
};

TEST_F(VoiceConverterTest, FiftyModeSevenFramesGiveTheFortyEightByteHeaderAndSixteenThousandBytes) {
    const std::string amr = amrOf("m.amr", 50);
    const std::string amrBytes = readText(amr);
    // Six bytes of magic and 50 frames of 32 bytes, a header byte and 31 of speech, make 1606.
    ASSERT_EQ(amrBytes.size(), 6u + 50u * 32u);
    EXPECT_EQ(amrBytes.substr(0, 6), "#!AMR\n");
    for (size_t frame = 0; frame < 50; ++frame) {
        // The frame type sits in bits 3 to 6 and the quality bit is 0x04, so mode 7 gives 7 << 3 |
        // 4 = 0x3C.
        EXPECT_EQ(static_cast<unsigned char>(amrBytes[6 + frame * 32]), 0x3C) << frame;
    }
    EXPECT_EQ(pelu::convertAmrToWav(amr, path("m.wav")), 50);
    const std::string wav = readText(path("m.wav"));
    ASSERT_EQ(wav.size(), 48u + 16000u);
    // The format chunk is declared 20 bytes long instead of 16, and its four extra zero bytes move
    // the samples to offset 48. The RIFF size is 0x3EA8 = 16040, the file's 16048 bytes less the
    // first eight; the byte rate and the data size are both 0x3E80 = 16000.
    const unsigned char header[48] = {'R',  'I',  'F', 'F', 0xA8, 0x3E, 0,   0,   'W',  'A',  'V', 'E',
                                      'f',  'm',  't', ' ', 20,   0,    0,   0,   1,    0,    1,   0,
                                      0x40, 0x1F, 0,   0,   0x80, 0x3E, 0,   0,   2,    0,    16,  0,
                                      0,    0,    0,   0,   'd',  'a',  't', 'a', 0x80, 0x3E, 0,   0};
    EXPECT_EQ(std::memcmp(wav.data(), header, sizeof header), 0);
    EXPECT_EQ(leAt(wav, 4), 16040u);
    EXPECT_EQ(leAt(wav, 44), 16000u);
}

TEST_F(VoiceConverterTest, WavToAmrCountsWholeFramesOnly) {
    struct Case {
        size_t samples;
        size_t amrBytes;
        int frames;
    };
    // Samples short of a whole frame are dropped: 8100 is 50 frames and 100 samples over, and
    // still gives 50. With 159 samples no frame is complete, and the output is the six-byte magic
    // alone.
    for (const Case& c : {Case{8000, 6 + 50 * 32, 50}, Case{8100, 6 + 50 * 32, 50}, Case{159, 6, 0},
                          Case{0, 6, 0}, Case{160, 6 + 32, 1}}) {
        const std::string wav = write("in.wav", wavBytes(speechLikeSamples(c.samples)));
        EXPECT_EQ(pelu::convertWavToAmr(wav, path("out.amr"), 1, 16), c.frames) << c.samples;
        EXPECT_EQ(readText(path("out.amr")).size(), c.amrBytes) << c.samples;
        // The wrapper reports success only when at least one frame was written, so it returns
        // false for 159 samples even though an output file was made.
        EXPECT_EQ(pelu::VoiceConverter::ConvertWavToAmr(wav, path("out.amr")), c.frames > 0) << c.samples;
    }
}

TEST_F(VoiceConverterTest, TheMagicAloneDecodesToOneFrameOfSilence) {
    const std::string amr = write("only.amr", "#!AMR\n");
    // A file without frames still counts as a success and yields one frame: 160 samples, 320
    // bytes.
    EXPECT_TRUE(pelu::VoiceConverter::ConvertAmrToWav(amr, path("only.wav")));
    const std::string wav = readText(path("only.wav"));
    ASSERT_EQ(wav.size(), 48u + 320u);
    EXPECT_EQ(leAt(wav, 44), 320u);
    for (const int16_t sample : samplesFrom(wav, 48)) {
        // The decoder's silence need not be exact zeros, so a small amplitude is allowed.
        EXPECT_LT(std::abs(sample), 64);
    }
}

TEST_F(VoiceConverterTest, GarbageBetweenFramesIsSkipped) {
    const std::string clean = readText(amrOf("clean.amr", 20));
    // 0x3C never appears in the garbage, so it starts no false frame.
    const std::string garbage = "\x01\x02\xFF\x00\x7B garbage \x3D";
    // The insertion point, 6 + 10 * 32 = 326, is a frame boundary, so ten whole frames stand on
    // either side.
    const std::string dirty = clean.substr(0, 6 + 10 * 32) + garbage + clean.substr(6 + 10 * 32);
    ASSERT_EQ(pelu::convertAmrToWav(path("clean.amr"), path("clean.wav")), 20);
    ASSERT_EQ(pelu::convertAmrToWav(write("dirty.amr", dirty), path("dirty.wav")), 20);
    // Comparing whole files shows more than the count does. The codec carries state from frame to
    // frame, so a false or lost frame would also disturb the samples after it.
    EXPECT_EQ(readText(path("clean.wav")), readText(path("dirty.wav")));
    // A truncated last frame is not decoded.
    ASSERT_EQ(pelu::convertAmrToWav(write("cut.amr", clean.substr(0, clean.size() - 5)), path("cut.wav")),
              19);
}

TEST_F(VoiceConverterTest, EveryFrameTypeHasItsSizeAndReservedTypesAreRefused) {
    // Sizes include the header byte. Types 0 to 7 are the speech modes, 8 is the comfort noise
    // frame, and 15 carries no data and is its header alone; 0 marks a type that is refused.
    const int sizes[16] = {13, 14, 16, 18, 20, 21, 27, 32, 6, 0, 0, 0, 0, 0, 0, 1};
    for (int type = 0; type < 16; ++type) {
        EXPECT_EQ(pelu::amrFrameSize(static_cast<uint8_t>(type << 3 | 0x04)), sizes[type]) << type;
        // The 40 filler bytes are more than the longest frame needs, so the first frame is
        // complete for any type and the outcome rests on its header byte.
        const std::string amr = write(
            "t.amr", std::string("#!AMR\n") + static_cast<char>(type << 3 | 0x04) + std::string(40, '\x55'));
        // Without this, the output of an earlier type would still be there when a refused type is
        // checked for leaving none.
        std::remove(path("t.wav").c_str());
        const int frames = pelu::convertAmrToWav(amr, path("t.wav"));
        EXPECT_EQ(frames > 0, sizes[type] > 0) << type;
        EXPECT_EQ(fileExists(path("t.wav")), sizes[type] > 0) << type;
    }
}

TEST_F(VoiceConverterTest, EveryHeaderByteAndEveryTruncationEndsCleanly) {
    const std::string clean = readText(amrOf("whole.amr", 4));
    for (int byte = 0; byte < 256; ++byte) {
        std::string bytes = clean;
        // Offset 6 is the first frame's header, right after the magic. The three frames behind it
        // stay valid, yet a first header of size 0 must refuse the whole file.
        bytes[6] = static_cast<char>(byte);
        const int frames = pelu::convertAmrToWav(write("h.amr", bytes), path("h.wav"));
        EXPECT_EQ(frames == 0, pelu::amrFrameSize(static_cast<uint8_t>(byte)) == 0) << byte;
    }
    for (size_t length = 0; length <= clean.size(); ++length) {
        std::remove(path("cut.wav").c_str());
        const int frames = pelu::convertAmrToWav(write("cut.amr", clean.substr(0, length)), path("cut.wav"));
        // Below six bytes the magic is incomplete and the file is refused. From there on at least
        // one frame comes out: 69 bytes hold one whole frame and give 1, 70 bytes hold two and
        // give 2, and a length of 6 to 37 bytes gives the single frame a bare magic gets.
        EXPECT_EQ(frames, length < 6 ? 0 : std::max<int>(1, static_cast<int>((length - 6) / 32))) << length;
        EXPECT_EQ(fileExists(path("cut.wav")), length >= 6) << length;
    }
}

TEST_F(VoiceConverterTest, HostileWavFilesAreRefusedWithoutOutput) {
    const std::vector<int16_t> speech = speechLikeSamples(1600);
    std::string hugeChunk = "LIST";
    // The largest size a chunk can state. Added to a 32-bit offset it would wrap around and point
    // back into the file.
    putLe(hugeChunk, 0xFFFFFFFFu, 4);
    std::string noData = wavBytes(speech);
    // Only the tag changes, so the samples are still there but no chunk announces them as data.
    noData.replace(noData.find("data"), 4, "junk");
    auto withFormatSize = [&](uint32_t size) {
        std::string bytes = wavBytes(speech);
        // Bytes 16 to 19 hold the format chunk's size. Only the stated size changes while the
        // chunk keeps its 16 bytes, so the number disagrees with the contents. The two upper bytes
        // are zero, which limits the sizes to 65535.
        bytes.replace(16, 4, std::string{static_cast<char>(size & 0xFF), static_cast<char>(size >> 8), 0, 0});
        return bytes;
    };
    // Each case spoils one thing in a file that would otherwise convert, so a failure points at
    // the check concerned. The trailing arguments of the later ones are extra format bytes, format
    // tag, channels, rate and bits.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"chunk of 0xFFFFFFFF bytes", wavBytes(speech, hugeChunk)},
        {"format size 0", withFormatSize(0)},
        {"format size 1", withFormatSize(1)},
        {"format size 65535", withFormatSize(65535)},
        {"no data chunk", noData},
        {"float samples", wavBytes(speech, "", 0, 3)},
        {"stereo", wavBytes(speech, "", 0, 1, 2)},
        {"16 kHz", wavBytes(speech, "", 0, 1, 1, 16000)},
        {"8-bit", wavBytes(speech, "", 0, 1, 1, 8000, 8)},
        {"not RIFF", "RIFX" + wavBytes(speech).substr(4)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        std::remove(path("out.amr").c_str());
        // The input reuses one name for all cases, so the folder listing at the end has a single
        // entry to expect.
        EXPECT_EQ(pelu::convertWavToAmr(write("bad.wav", c.second), path("out.amr"), 1, 16), 0) << c.first;
        EXPECT_FALSE(fileExists(path("out.amr"))) << c.first;
    }
    // Nothing but the inputs is left: no temporary file stays behind.
    EXPECT_EQ(folder(), std::vector<std::string>{"bad.wav"});
}

TEST_F(VoiceConverterTest, FormatChunksOfEighteenBytesAndListChunksReadTheSameSamples) {
    const std::vector<int16_t> speech = speechLikeSamples(8000);
    ASSERT_EQ(pelu::convertWavToAmr(write("plain.wav", wavBytes(speech)), path("plain.amr"), 1, 16), 50);
    std::string list = "LIST";
    // The size counts the 13 bytes of content but not the pad byte. A reader has to step over 14
    // bytes to land on the "data" tag; stepping 13 would put it one byte off.
    putLe(list, 13, 4);
    // The length is given explicitly because the text contains zero bytes and would otherwise end
    // at the first of them.
    list += std::string("INFOISFT\x01\0\0\0L", 13);
    list += '\0';  // pad byte of the odd-sized chunk
    // Two extra format bytes give the 18-byte chunk, so this file differs from the plain one in
    // both ways at once while its samples are the same.
    ASSERT_EQ(pelu::convertWavToAmr(write("long.wav", wavBytes(speech, list, 2)), path("long.amr"), 1, 16),
              50);
    EXPECT_EQ(readText(path("plain.amr")), readText(path("long.amr")));
}

TEST_F(VoiceConverterTest, PcmToWavDropsTheOddByteAndCountsEveryChannel) {
    std::string pcm = sampleBytes(speechLikeSamples(8000)) + "X";
    // One byte more than 8000 samples need. It belongs to no sample, and the data size below shows
    // it is left out.
    ASSERT_EQ(pcm.size(), 16001u);
    ASSERT_EQ(pelu::convertPcmToWav(write("iat.pcm", pcm), path("iat.wav"), 1, 8000), 0);
    const std::string wav = readText(path("iat.wav"));
    ASSERT_EQ(wav.size(), 44u + 16000u);
    // Bytes 8 to 39 run from "WAVE" through the "data" tag. The two size fields around them, at 4
    // and 40, depend on the length and are checked separately: 36 + 16000 = 16036, and 16000.
    EXPECT_EQ(wav.substr(8, 32), wavBytes({}).substr(8, 32));
    EXPECT_EQ(leAt(wav, 4), 16036u);
    EXPECT_EQ(leAt(wav, 40), 16000u);
    EXPECT_EQ(wav.substr(44), pcm.substr(0, 16000));
    ASSERT_EQ(pelu::convertPcmToWav(path("iat.pcm"), path("stereo.wav"), 2, 8000), 0);
    const std::string stereo = readText(path("stereo.wav"));
    // Two channels of two bytes make a block of 4, and 8000 blocks a second make 32000 bytes.
    EXPECT_EQ(leAt(stereo, 28), 32000u);
    EXPECT_EQ(leAt(stereo, 32, 2), 4u);
    // Here 0 means success and -1 failure, unlike the two AMR conversions, which return a frame
    // count and use 0 for a refusal.
    EXPECT_EQ(pelu::convertPcmToWav(path("missing.pcm"), path("x.wav"), 1, 8000), -1);
    EXPECT_FALSE(fileExists(path("x.wav")));
}

// The file's size after the bytes, grown sparse (zeros) to `size`.
void growVoiceFile(const std::string& path, off_t size) {
    // The assertion macro returns from the function without a value, so this helper has to be
    // void. A failure here does not stop the calling test by itself.
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

long peakResidentKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux this is in kilobytes. It is a high-water mark that does not fall again, so the
    // difference between two readings shows how far the peak rose in between.
    return usage.ru_maxrss;
}

TEST_F(VoiceConverterTest, LongFilesStreamInConstantMemory) {
    const std::string frame = readText(amrOf("one.amr", 1));
    write("long.amr", frame);
    growVoiceFile(path("long.amr"), 100 << 20);
    const long before = peakResidentKb();
    // Zeros never match the first frame's header byte: 100 MiB scanned.
    EXPECT_EQ(pelu::convertAmrToWav(path("long.amr"), path("long.wav")), 1);
    std::string header = wavBytes({});
    // The last four bytes of a header without samples are the data size. The stated size is far
    // beyond the file's end, so the converter has to stop at the real end: 10 MiB in frames of 320
    // bytes are 32768.
    header.replace(header.size() - 4, 4, "\xFF\xFF\xFF\xFF");
    write("long.wav", header);
    growVoiceFile(path("long.wav"), (10 << 20) + 44);
    EXPECT_EQ(pelu::convertWavToAmr(path("long.wav"), path("long2.amr"), 1, 16), (10 << 20) / 320);
    // The bound covers both conversions and lies below the size of either input, so loading one of
    // the files whole would break it.
    EXPECT_LT(peakResidentKb() - before, 8 * 1024);
}

TEST_F(VoiceConverterTest, PathsAreUtf8) {
    // The names hold characters outside ASCII and a space, for input and output alike. Ten frames
    // each way show that the right files were opened.
    const std::string wav = write("语音 消息.wav", wavBytes(speechLikeSamples(1600)));
    EXPECT_EQ(pelu::convertWavToAmr(wav, path("语音 消息.amr"), 1, 16), 10);
    EXPECT_EQ(pelu::convertAmrToWav(path("语音 消息.amr"), path("回放.wav")), 10);
}

TEST_F(VoiceConverterTest, FfmpegDecodesOurAmrLikeOurDecoder) {
    if (commandOutput("command -v ffmpeg").empty()) {
        GTEST_SKIP() << "no ffmpeg";
    }
    const std::string amr = amrOf("speech.amr", 250);
    ASSERT_EQ(pelu::convertAmrToWav(amr, path("ours.wav")), 250);
    const std::string command = "ffmpeg -loglevel error -y -i " + shellQuote(amr) +
                                " -f s16le -ac 1 -ar 8000 " + shellQuote(path("ffmpeg.pcm"));
    ASSERT_EQ(std::system(command.c_str()), 0);
    // ffmpeg was told to write bare samples, so they begin at offset 0; ours begin behind the
    // 48-byte header.
    const std::vector<int16_t> theirs = samplesFrom(readText(path("ffmpeg.pcm")), 0);
    const std::vector<int16_t> ours = samplesFrom(readText(path("ours.wav")), 48);
    ASSERT_EQ(theirs.size(), ours.size());
    // The decoders may round differently, so the samples need not be equal. At 30 dB the
    // difference carries a thousandth of the signal's energy.
    EXPECT_GE(snrDb(ours, theirs), 30.0);
}

TEST_F(VoiceConverterTest, SoxAmrConvertsAndOurWavsReadAsEightKilohertzMono) {
    if (commandOutput("command -v sox").empty()) {
        GTEST_SKIP() << "no sox";
    }
    const std::string source = write("src.wav", wavBytes(speechLikeSamples(8000)));
    const std::string command =
        "sox " + shellQuote(source) + " -C 7 -t amr-nb " + shellQuote(path("sox.amr")) + " 2>&1";
    // Error output is joined to the normal output, so an empty text also means sox had no
    // complaint about the file.
    ASSERT_EQ(commandOutput(command), "");
    EXPECT_EQ(pelu::convertAmrToWav(path("sox.amr"), path("sox.wav")), 50);
    ASSERT_EQ(pelu::convertAmrToWav(amrOf("ours.amr", 50), path("ours.wav")), 50);
    ASSERT_EQ(
        pelu::convertPcmToWav(write("p.pcm", sampleBytes(speechLikeSamples(800))), path("pcm.wav"), 1, 8000),
        0);
    // The three files cover both header layouts: the first two were decoded from AMR and have 48
    // bytes, the third was wrapped from PCM and has 44.
    for (const std::string name : {"sox.wav", "ours.wav", "pcm.wav"}) {
        EXPECT_EQ(commandOutput("sox --i -r " + shellQuote(path(name))), "8000\n") << name;
        EXPECT_EQ(commandOutput("sox --i -c " + shellQuote(path(name))), "1\n") << name;
        // The script's exit status carries the verdict. The module raises an error on a file it
        // cannot read, which also ends the script with a failure.
        EXPECT_TRUE(runPython(
            _dir,
            "import sys, wave\nw = wave.open(sys.argv[1])\n"
            "sys.exit(0 if (w.getframerate(), w.getnchannels(), w.getsampwidth()) == (8000, 1, 2) else 1)\n",
            {path(name)}))
            << name;
    }
}

TEST_F(VoiceConverterTest, AnFfmpegWavWithListChunkGivesTheSameAmr) {
    if (commandOutput("command -v ffmpeg").empty()) {
        GTEST_SKIP() << "no ffmpeg";
    }
    const std::vector<int16_t> speech = speechLikeSamples(8000);
    write("raw.pcm", sampleBytes(speech));
    const std::string command = "ffmpeg -loglevel error -y -f s16le -ar 8000 -ac 1 -i " +
                                shellQuote(path("raw.pcm")) + " " + shellQuote(path("ffmpeg.wav"));
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string ffmpegWav = readText(path("ffmpeg.wav"));
    // The comparison below is only worth something if a chunk has to be skipped. Should ffmpeg
    // leave it out or put it after the samples, the test stops here instead of passing without
    // having tried it.
    ASSERT_NE(ffmpegWav.find("LIST"), std::string::npos);
    ASSERT_LT(ffmpegWav.find("LIST"), ffmpegWav.find("data"));
    ASSERT_EQ(pelu::convertWavToAmr(path("ffmpeg.wav"), path("ffmpeg.amr"), 1, 16), 50);
    ASSERT_EQ(pelu::convertWavToAmr(write("plain.wav", wavBytes(speech)), path("plain.amr"), 1, 16), 50);
    EXPECT_EQ(readText(path("ffmpeg.amr")), readText(path("plain.amr")));
}

}  // namespace
}  // namespace test
}  // namespace lark
